// A scenario's own writes (`file`, `remove`) stay in the boot directory, whatever links it holds.
#include <filesystem>
#include <iterator>

#include <gtest/gtest.h>

#include "child_process.h"
#include "host_test_support.h"

namespace host_testing {
namespace {

namespace fs = std::filesystem;

// Checks that writing or removing through a symbolic link in the boot directory leaves the link's
// target alone. Each case supplies a link and a one-command script. The test puts one file in an
// outside directory next to the boot directory, joins the two with the link, feeds the script to
// the host on standard input and then inspects the outside directory. The host's exit status is
// not asserted, only that it ended in time.
struct WriteCase {
  const char* name;
  const char* link;    // in the boot directory, to the outside directory or its file
  bool to_the_file;    // the link names outside/victim rather than outside
  const char* script;  // run with --boot
};

void PrintTo(const WriteCase& c, std::ostream* os) {
  *os << c.name;
}

class BootLinkTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(BootLinkTest, LeavesTheOutsideAlone) {
  TempDir dir;
  const fs::path boot = dir / "boot";
  const fs::path outside = dir / "outside";
  fs::create_directories(boot / "home");
  fs::create_directories(outside);
  WriteFile(outside / "victim", "precious");
  // The link comes after create_directories because its parent, boot/home, must exist. With
  // to_the_file set, home/notes resolves to outside/victim itself.
  fs::create_symlink(GetParam().to_the_file ? outside / "victim" : outside, boot / GetParam().link);

  const ChildResult result = RunChild({kHostPath, "--boot", boot.string(), "-"}, GetParam().script);
  EXPECT_FALSE(result.killed_at_deadline);
  EXPECT_EQ(ReadFile(outside / "victim"), "precious") << result.err;
  // Counting the entries catches what the content check cannot: a stray outside/new, or the folder
  // outside/a made on the way to a/b.
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1)
      << "something was written beside the victim";
}

INSTANTIATE_TEST_SUITE_P(Writes, BootLinkTest,
                         ::testing::Values(WriteCase{"FileThroughAFileLink", "home/notes", true,
                                                     "file /boot/home/notes \"x\"\n"},
                                           WriteCase{"FileThroughAFolderLink", "home/out", false,
                                                     "file /boot/home/out/new \"x\"\n"},
                                           WriteCase{"FileMakingFoldersThroughALink", "home/out",
                                                     false, "file /boot/home/out/a/b \"x\"\n"},
                                           WriteCase{"RemoveThroughAFolderLink", "home/out", false,
                                                     "remove /boot/home/out/victim\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The host's own files in the boot directory (its folders, the media tools it installs) are made
// as the add-on's are: a link there never leads them out.
struct HostFileCase {
  const char* name;
  const char* link;  // in the boot directory, to the outside directory or its file
  bool to_the_file;
};

void PrintTo(const HostFileCase& c, std::ostream* os) {
  *os << c.name;
}

class HostFileLinkTest : public ::testing::TestWithParam<HostFileCase> {};

TEST_P(HostFileLinkTest, LeavesTheOutsideAlone) {
  TempDir dir;
  const fs::path boot = dir / "boot";
  const fs::path outside = dir / "outside";
  const fs::path link = boot / GetParam().link;
  fs::create_directories(link.parent_path());
  fs::create_directories(outside);
  WriteFile(outside / "victim", "precious");
  fs::permissions(outside / "victim", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(GetParam().to_the_file ? outside / "victim" : outside, link);

  const ChildResult result = RunChild({kHostPath, "--boot", boot.string(), "-"}, "");
  EXPECT_FALSE(result.killed_at_deadline);
  EXPECT_EQ(ReadFile(outside / "victim"), "precious") << result.err;
  EXPECT_EQ(fs::status(outside / "victim").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1)
      << "something was written beside the victim";
  // Where the run could lay out its folders, the tools are in them, as files of their own.
  if (result.exit_status == 0) {
    for (const char* tool : {"clr", "spctrl"}) {
      const fs::path installed = boot / "home/config/bin" / tool;
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(installed))) << tool;
      EXPECT_FALSE(fs::exists(
          fs::symlink_status(boot / "home/config/bin" / (std::string(".") + tool + ".new"))));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Links, HostFileLinkTest,
    ::testing::Values(HostFileCase{"TheToolsAsideFile", "home/config/bin/.clr.new", true},
                      HostFileCase{"ATool", "home/config/bin/spctrl", true},
                      HostFileCase{"TheToolFolder", "home/config/bin", false},
                      HostFileCase{"TheConfigFolder", "home/config", false},
                      HostFileCase{"TheHomeFolder", "home", false},
                      HostFileCase{"TheSettingsFolder", "home/config/settings", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A script's file is its owner's alone, as the recording a replay runs is: it may hold the
// settings file of a live session.
TEST(ScriptFileTest, IsWrittenForItsOwnerOnly) {
  TempDir dir;
  const fs::path boot = dir / "boot";
  fs::create_directories(boot / "home");
  WriteFile(boot / "home/was-there", "old");
  fs::permissions(boot / "home/was-there", fs::perms(0644));
  const ChildResult result = RunChild(
      {kHostPath, "--boot", boot.string(), "-"},
      "file /boot/home/config/settings/intelliMouse \"0\"\nfile /boot/home/was-there \"new\"\n");
  ASSERT_EQ(result.exit_status, 0) << result.err;
  for (const char* written : {"home/config/settings/intelliMouse", "home/was-there"}) {
    EXPECT_EQ(fs::status(boot / written).permissions(), fs::perms(0600)) << written;
  }
}

}  // namespace
}  // namespace host_testing
