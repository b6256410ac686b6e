// Code 8 lines through the host: /boot paths in them reach the boot directory, and the trace
// shows the line as the user wrote it; a line without /boot reaches the shell byte for byte.
#include <filesystem>

#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "MediaHost.h"
#include "host_test_support.h"

namespace media_testing {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;

class BootLineTest : public ::testing::Test {
 protected:
  // A program of the boot directory that writes its arguments, one a line, to `out`.
  void WriteProgram(const std::string& relative, const fs::path& out) {
    const fs::path program = boot / relative;
    fs::create_directories(program.parent_path());
    host_testing::WriteFile(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + out.string() + "'\n");
    fs::permissions(program, fs::perms::owner_all);
  }
  host_testing::ChildResult Run(const std::string& line) {
    // No bus: these lines need none.
    return RunButton("unix:path=" + (directory / "no-bus").string(),
                     ButtonRun("8 " + line + "\n").Boot(boot.string()));
  }

  host_testing::TempDir directory;
  const fs::path boot = directory / "boot";
};

TEST_F(BootLineTest, BootPathsReachTheBootDirectory) {
  WriteProgram("home/bin/show args", directory / "args");
  const std::string line = "'/boot/home/bin/show args' /boot/home \"/boot/home/a b\" /bootleg";
  const host_testing::ChildResult result = Run(line);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_THAT(host_testing::Lines(result.out), Contains(SystemTraceLine(line)));
  EXPECT_EQ(host_testing::ReadFile(directory / "args"),
            (boot / "home").string() + "\n" + (boot / "home/a b").string() + "\n/bootleg\n");
}

TEST_F(BootLineTest, ABootToolIsFoundByName) {
  WriteProgram("home/config/bin/show", directory / "args");
  const host_testing::ChildResult result = Run("show /boot");
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(host_testing::ReadFile(directory / "args"), boot.string() + "\n");
}

TEST_F(BootLineTest, ALineWithoutBootReachesTheShellUnchanged) {
  // The shell's own command line, whose last word is the line it was given.
  const fs::path out = directory / "cmdline";
  const std::string line = "tr '\\0' '\\n' < /proc/$$/cmdline > '" + out.string() +
                           "'; : /bootleg x/boot '/boot'x \\/boot";
  const host_testing::ChildResult result = Run(line);
  EXPECT_EQ(result.exit_status, 0) << result.err;
  const std::vector<std::string> words = host_testing::Lines(host_testing::ReadFile(out));
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(words.back(), line);
}

// What a user's boot directory held under a tool's name is replaced by the tool itself.
TEST_F(BootLineTest, TheHostInstallsTheMediaToolsInItsBootDirectory) {
  const fs::path bin = boot / "home/config/bin";
  fs::create_directories(bin);
  host_testing::WriteFile(bin / "clr", "an old clr");
  const host_testing::ChildResult result = Run("true");
  EXPECT_EQ(result.exit_status, 0) << result.err;
  for (const std::string tool : {CLR_PATH, SPCTRL_PATH}) {
    const fs::path installed = bin / fs::path(tool).filename();
    EXPECT_EQ(host_testing::ReadFile(installed), host_testing::ReadFile(tool)) << installed;
    EXPECT_EQ(access(installed.c_str(), X_OK), 0) << installed;
  }
}

}  // namespace
}  // namespace media_testing
