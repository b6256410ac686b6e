// What the host reads of a settings file itself (check, live mode's notes): only a regular file,
// never through a link out of the boot directory, never more than its bound, and never so that a
// FIFO in the file's place holds up a command or a stop.
#include <sys/stat.h>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "child_process.h"
#include "host_test_support.h"

namespace host_testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The host with its address space bounded, where the build leaves that possible (the sanitizers
// reserve more than any bound): a read without a bound then ends the host at once instead of
// taking the machine's memory with it.
ChildResult RunBounded(const std::vector<std::string>& arguments, const std::string& input = {}) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return RunChild(arguments, input);
#else
  std::vector<std::string> bounded = {"/bin/sh", "-c", "ulimit -v 2000000 && exec \"$@\"", "sh"};
  bounded.insert(bounded.end(), arguments.begin(), arguments.end());
  return RunChild(bounded, input);
#endif
}

class SettingsReadTest : public ::testing::Test {
 protected:
  SettingsReadTest() {
    fs::create_directories(boot / "home/config/settings");
    fs::create_directories(outside);
    WriteFile(outside / "settings", "0\n1\n2\n0\n0\n");
  }

  ChildResult Check(const std::vector<std::string>& more) {
    std::vector<std::string> arguments = {kHostPath, "check", "--boot", boot.string()};
    arguments.insert(arguments.end(), more.begin(), more.end());
    return RunBounded(arguments);
  }

  TempDir dir;
  const fs::path boot = dir / "boot";
  const fs::path settings = boot / "home/config/settings/intelliMouse";
  const fs::path outside = dir / "outside";
};

struct NotAFileCase {
  const char* name;
  const char* said;
};

void PrintTo(const NotAFileCase& c, std::ostream* os) {
  *os << c.name;
}

class NotAFileTest : public SettingsReadTest, public ::testing::WithParamInterface<NotAFileCase> {
 protected:
  // The thing named by the case, at `path`.
  void Make(const fs::path& path) {
    const std::string name = GetParam().name;
    if (name == "Fifo") {
      ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    } else if (name == "Folder") {
      fs::create_directories(path);
    } else {
      fs::create_symlink("/dev/zero", path);
    }
  }
};

// Named by the user, any regular file is checked; these are not files at all.
TEST_P(NotAFileTest, CheckRefusesItAtOnceWhenNamed) {
  const fs::path named = dir / "named";
  Make(named);
  const ChildResult result = RunBounded({kHostPath, "check", named.string()});
  EXPECT_FALSE(result.killed_at_deadline);
  EXPECT_EQ(result.exit_status, 2) << result.err;
  EXPECT_THAT(result.err, HasSubstr("input_server: cannot read the settings file " +
                                    named.string() + ": " + GetParam().said));
}

// In the boot directory the add-on finds no file there either; a link to a device leads to the
// boot directory's own /dev, which has none.
TEST_P(NotAFileTest, CheckOfTheBootDirectoryRefusesItAtOnce) {
  Make(settings);
  const ChildResult result = Check({});
  EXPECT_FALSE(result.killed_at_deadline);
  EXPECT_EQ(result.exit_status, 2) << result.err;
  EXPECT_THAT(result.err, HasSubstr("input_server: cannot read the settings file "));
}

// A run whose add-on finds a FIFO for its settings goes on as without settings, and ends.
TEST_P(NotAFileTest, ARunGoesOnAndEnds) {
  Make(settings);
  const ChildResult result = RunBounded({kHostPath, "--boot", boot.string(), "--dry-run", "-"},
                                        "load\nstart\nplug m1\nreport m1 01 00 00 00\n");
  EXPECT_FALSE(result.killed_at_deadline);
  EXPECT_EQ(result.exit_status, 0) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotAFileTest,
                         ::testing::Values(NotAFileCase{"Fifo", "a FIFO, not a regular file"},
                                           NotAFileCase{"Folder", "a folder, not a regular file"},
                                           NotAFileCase{"DeviceLink",
                                                        "a device, not a regular file"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsReadTest, CheckOfTheBootDirectoryNeverFollowsALinkOutOfIt) {
  fs::create_symlink(outside / "settings", settings);
  const ChildResult result = Check({});
  EXPECT_EQ(result.exit_status, 2) << result.out;
  EXPECT_THAT(result.err, HasSubstr(settings.string() + ": No such file or directory"));
}

TEST_F(SettingsReadTest, ALinkToABootPathIsFollowedInsideTheBootDirectory) {
  WriteFile(boot / "home/mine", "0\n1\n2\n0\n0\n");
  fs::create_symlink("/boot/home/mine", settings);
  const ChildResult result = Check({});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("no warnings"));
}

TEST_F(SettingsReadTest, ABootPathNamedIsLookedForInTheBootDirectory) {
  WriteFile(boot / "home/mine", "0\n1\n2\n0\n0\n");
  const ChildResult result = Check({"/boot/home/mine"});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("/boot/home/mine\nbutton 0  code 0 "));
}

TEST_F(SettingsReadTest, CheckReadsUpToTheBoundAndNoMore) {
  constexpr size_t kBound = size_t{1} << 20;
  WriteFile(dir / "at-bound", "0\n1\n2\n0\n0\n" + std::string(kBound - 10, ' '));
  const ChildResult at = RunBounded({kHostPath, "check", (dir / "at-bound").string()});
  EXPECT_EQ(at.exit_status, 0) << at.err;

  WriteFile(dir / "over", "0\n1\n2\n0\n0\n" + std::string(kBound - 9, ' '));
  const ChildResult over = RunBounded({kHostPath, "check", (dir / "over").string()});
  EXPECT_EQ(over.exit_status, 2);
  EXPECT_THAT(over.err, HasSubstr((dir / "over").string() +
                                  ": larger than 1 MiB, the most input_server reads of a "
                                  "settings file"));
}

TEST_F(SettingsReadTest, StandardInputIsBoundedToo) {
  const ChildResult result =
      RunBounded({kHostPath, "check", "-"}, "0\n1\n2\n0\n0\n" + std::string(size_t{1} << 20, ' '));
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_THAT(result.err, HasSubstr("<stdin>: larger than 1 MiB"));
}

}  // namespace
}  // namespace host_testing
