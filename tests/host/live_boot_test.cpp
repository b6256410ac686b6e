// Live mode's boot directory: its own under the user's data directory, or one given with --boot,
// gets a first run's settings file (three mouse buttons, browser back and forward on the side
// buttons) when it has none, and is left alone after that.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "child_process.h"
#include "host_test_support.h"

namespace host_testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Live mode up to the add-on, which is missing: the boot directory is ready before the add-on is
// opened, and the run ends there without a bus.
ChildResult LiveWithoutAddon(const std::vector<std::string>& environment) {
  return RunChild({kHostPath, "live", "--addon", "/nonexistent/scrollwick"}, "", environment);
}

struct Place {
  const char* name;
  std::string data_home;  // XDG_DATA_HOME, relative to the test's directory; "" leaves it empty
  std::string boot;       // where the boot directory must be, relative to the test's directory
};

class LiveBootTest : public ::testing::TestWithParam<Place> {};

TEST_P(LiveBootTest, IsMadeOnFirstUseWithTheFirstRunSettings) {
  TempDir dir;
  const std::string data_home =
      GetParam().data_home.empty() ? "" : (dir / GetParam().data_home).string();
  const std::string relative = GetParam().data_home == "relative" ? "relative/data" : data_home;
  const std::vector<std::string> environment = {"HOME=" + (dir / "home").string(),
                                                "XDG_DATA_HOME=" + relative};
  const ChildResult first = LiveWithoutAddon(environment);
  EXPECT_EQ(first.exit_status, 1) << first.err;
  const fs::path settings = dir / GetParam().boot / "home/config/settings/intelliMouse";
  EXPECT_EQ(ReadFile(settings), "0\n1\n2\n22\n21\n");
  EXPECT_THAT(first.err, HasSubstr("input_server: made the settings file " + settings.string()));
  EXPECT_EQ(fs::status(settings).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  // The user's own settings are kept, and nothing more is said about the directory.
  WriteFile(settings, "0\n1\n13 hello\n0\n0\n");
  const ChildResult second = LiveWithoutAddon(environment);
  EXPECT_EQ(second.exit_status, 1) << second.err;
  EXPECT_EQ(ReadFile(settings), "0\n1\n13 hello\n0\n0\n");
  EXPECT_THAT(second.err, ::testing::Not(HasSubstr("made the settings file")));
  EXPECT_THAT(second.err, HasSubstr("/nonexistent/scrollwick"));
}

INSTANTIATE_TEST_SUITE_P(Environments, LiveBootTest,
                         ::testing::Values(Place{"DataHome", "data", "data/scrollwick/boot"},
                                           Place{"NoDataHome", "",
                                                 "home/.local/share/scrollwick/boot"},
                                           Place{"RelativeDataHomeIsIgnored", "relative",
                                                 "home/.local/share/scrollwick/boot"}),
                         [](const auto& info) { return info.param.name; });

// A boot directory of the user's choosing is treated the same: what is at the settings file's place
// is the user's, even a link (followed, it could lead to a file outside the boot directory).
TEST(LiveBootGivenTest, GetsTheFirstRunSettingsOnlyWhereItHasNone) {
  TempDir dir;
  const fs::path settings = dir / "boot/home/config/settings/intelliMouse";
  const ChildResult first = RunChild(
      {kHostPath, "live", "--boot", (dir / "boot").string(), "--addon", "/nonexistent/scrollwick"});
  EXPECT_EQ(first.exit_status, 1) << first.err;
  EXPECT_EQ(ReadFile(settings), "0\n1\n2\n22\n21\n");

  fs::remove(settings);
  WriteFile(dir / "outside", "mine");
  fs::create_symlink(dir / "outside", settings);
  const ChildResult linked = RunChild(
      {kHostPath, "live", "--boot", (dir / "boot").string(), "--addon", "/nonexistent/scrollwick"});
  EXPECT_EQ(linked.exit_status, 1) << linked.err;
  EXPECT_TRUE(fs::is_symlink(settings));
  EXPECT_EQ(ReadFile(dir / "outside"), "mine");
  EXPECT_THAT(linked.err, ::testing::Not(HasSubstr("made the settings file")));

  // A folder linked out of the boot directory takes nothing of the host's outside.
  const fs::path other = dir / "other-boot";
  fs::create_directories(other / "home/config");
  fs::create_directories(dir / "elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", other / "home/config/settings");
  const ChildResult escaping =
      RunChild({kHostPath, "live", "--boot", other.string(), "--addon", "/nonexistent/scrollwick"});
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere")) << escaping.err;
}

TEST(LiveBootCheckTest, TheCheckerReadsItsSettingsByDefault) {
  TempDir dir;
  const std::vector<std::string> environment = {"XDG_DATA_HOME=" + (dir / "data").string()};
  LiveWithoutAddon(environment);
  const ChildResult check = RunChild({kHostPath, "check"}, "", environment);
  EXPECT_EQ(check.exit_status, 0) << check.out << check.err;
  EXPECT_THAT(check.out, HasSubstr((dir / "data/scrollwick/boot").string()));
  EXPECT_THAT(check.out, HasSubstr("button 2  code 2   tertiary mouse button  (line 3)"));
  EXPECT_THAT(check.out, HasSubstr("no warnings"));
}

}  // namespace
}  // namespace host_testing
