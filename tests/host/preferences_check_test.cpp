// `input_server check` and the host's preferences file: checked beside the settings file of the
// boot directory, or alone when named, with each value as live mode starts with it.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "child_process.h"
#include "host_test_support.h"

namespace host_testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// One code to a line, the first line for button 0. The last line is therefore button 4's, and its
// 0 is what a test below looks for as "button 4  code 0". The text gives no warning of its own, so
// a warning in these tests comes from the preferences.
constexpr const char* kClean = "0\n1\n2\n0\n0\n";

// One run of `check`: the file it finds, how it is pointed to it, and what it answers.
struct CheckCase {
  const char* name;
  std::optional<std::string> preferences;  // the boot directory's file; none: no file
  bool named;                              // given with --preferences instead of --boot
  // 0 without warnings, 1 with at least one, 2 when a file cannot be read.
  int exit_status;
  // Each entry is looked for by itself, so their order is not checked. Lines that must follow one
  // another stand in one entry.
  std::vector<std::string> out;  // each on standard output
  std::string err = "";
};

// GoogleTest finds this by argument-dependent lookup and shows a failing case by its name instead
// of by its bytes.
void PrintTo(const CheckCase& c, std::ostream* out) {
  *out << c.name;
}

// The plain TESTs below share this name without using the fixture. The cases run as
// Files/PreferencesCheckTest, so the two suites do not clash over their fixture class.
class PreferencesCheckTest : public ::testing::TestWithParam<CheckCase> {};

// Both ways of running find the same folder; only the arguments differ, so a difference in the
// output comes from how the file was given.
TEST_P(PreferencesCheckTest, SaysWhatLiveModeStartsWithAndExitsWithWhatItFound) {
  const CheckCase& c = GetParam();
  TempDir dir;
  const std::filesystem::path settings = dir / "boot/home/config/settings";
  // Made for each case, so that a case without preferences lacks the file and not its folder.
  std::filesystem::create_directories(settings);
  WriteFile(settings / "intelliMouse", kClean);
  const std::filesystem::path file = settings / "scrollwick-preferences";
  // An empty optional leaves the file out, which is another case than a file with no text in it.
  if (c.preferences) WriteFile(file, *c.preferences);
  const ChildResult result =
      c.named ? RunChild({kHostPath, "check", "--preferences", file.string()})
              : RunChild({kHostPath, "check", "--boot", (dir / "boot").string()});
  EXPECT_EQ(result.exit_status, c.exit_status) << result.out << result.err;
  for (const std::string& words : c.out) EXPECT_THAT(result.out, HasSubstr(words));
  if (c.named) {
    // The settings file lies beside the named one, yet no button is listed: naming the preferences
    // leaves the settings unchecked.
    EXPECT_THAT(result.out, Not(HasSubstr("button 0")));
  } else {
    EXPECT_THAT(result.out, HasSubstr("button 0  code 0   primary mouse button"));
  }
  EXPECT_THAT(result.err, HasSubstr(c.err));
}

INSTANTIATE_TEST_SUITE_P(
    Files, PreferencesCheckTest,
    ::testing::Values(
        CheckCase{"NoFileInTheBootDirectoryIsFine",
                  std::nullopt,
                  false,
                  0,
                  {"scrollwick-preferences\nno such file: every preference is its default\n",
                   "mouse_speed         65536  (the default)\n", "no warnings\n"}},
        CheckCase{"EachValueWithItsLine",
                  "# mine\nclick_speed = 300000\nmouse_speed = 16384\n",
                  true,
                  0,
                  {"mouse_speed         16384  (line 3)\n"
                   "click_speed         300000 microseconds  (line 2)\n"
                   "mouse_acceleration  65536  (the default)\nno warnings\n"}},
        CheckCase{"ALineThatCannotBeUsedIsAWarning",
                  "mouse_speed = 100\nmouse_acceleration = 1\nwheel = 3\n",
                  false,
                  1,
                  {"mouse_speed         65536  (line 1 cannot be used: the default)\n",
                   "scrollwick-preferences:1: warning: mouse_speed: 100 is out of range (8192 to "
                   "1048576)",
                   "scrollwick-preferences:3: warning: unknown name \"wheel\"", "2 warnings\n"}},
        CheckCase{"ANamedFileThatIsNotThereCannotBeRead",
                  std::nullopt,
                  true,
                  2,
                  {},
                  "input_server: cannot read the preferences file "}),
    [](const auto& info) { return info.param.name; });

// Both failures give status 2, as a missing named file does, and the reason on standard error
// tells them apart.
TEST(PreferencesCheckTest, AFolderOrAFileBeyondTheBoundCannotBeRead) {
  TempDir dir;
  std::filesystem::create_directories(dir / "folder");
  ChildResult result = RunChild({kHostPath, "check", "--preferences", (dir / "folder").string()});
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_THAT(result.err, HasSubstr("folder: it is a folder\n"));
  // All one comment line, so nothing in the text could be complained of; the size alone, 70000
  // against 65536, is the reason.
  WriteFile(dir / "large", std::string(70000, '#'));
  result = RunChild({kHostPath, "check", "--preferences", (dir / "large").string()});
  EXPECT_EQ(result.exit_status, 2);
  EXPECT_THAT(result.err, HasSubstr("larger than 65536 bytes"));
}

// The expected text holds line numbers of the example file. A line added or removed there above a
// value moves its number, and this test has to follow.
TEST(PreferencesCheckTest, TheExampleIsCleanAndGivesEveryDefault) {
  const ChildResult result = RunChild(
      {kHostPath, "check", "--preferences", (kExamplesDir / "scrollwick-preferences").string()});
  EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
  EXPECT_THAT(result.out, HasSubstr("mouse_speed         65536  (line 15)\n"
                                    "click_speed         500000 microseconds  (line 23)\n"
                                    "mouse_acceleration  65536  (line 19)\n"
                                    "no warnings\n"));
}

// The settings file is the plain argument and the preferences file the option's. One run must
// report on both, with a single exit status for the two.
TEST(PreferencesCheckTest, BothFilesNamedAreBothChecked) {
  TempDir dir;
  WriteFile(dir / "settings", kClean);
  // Below the minimum of 50000, so this file alone brings the status to 1.
  WriteFile(dir / "preferences", "click_speed = 10\n");
  const ChildResult result = RunChild({kHostPath, "check", (dir / "settings").string(),
                                       "--preferences", (dir / "preferences").string()});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_THAT(result.out, HasSubstr("button 4  code 0   primary mouse button"));
  EXPECT_THAT(result.out, HasSubstr("preferences:1: warning: click_speed: 10 is out of range"));
}

TEST(PreferencesCheckTest, ShowsTheFollowChoiceAndWhatTheDesktopGivesNow) {
  TempDir dir;
  WriteFile(dir / "preferences", "follow = kde\nclick_speed = 300000\n");
  std::filesystem::create_directories(dir / "config");
  WriteFile(dir / "config/kcminputrc",
            "[Mouse]\nXLbInptPointerAcceleration=0.5\nXLbInptAccelProfileFlat=true\n");
  WriteFile(dir / "config/kdeglobals", "[KDE]\nDoubleClickInterval=250\n");
  // XDG_CONFIG_HOME leads to the files written above, so the KDE settings of whoever runs the test
  // do not count.
  const ChildResult result =
      RunChild({kHostPath, "check", "--preferences", (dir / "preferences").string()}, "",
               {"XDG_CONFIG_HOME=" + (dir / "config").string()});
  EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
  EXPECT_THAT(result.out,
              HasSubstr("follow              kde  (line 1): KDE Plasma\n"
                        "mouse_speed         206653  (KDE kcminputrc [Mouse] "
                        "XLbInptPointerAcceleration 0.5)\n"
                        "click_speed         300000 microseconds  (line 2)\n"
                        "mouse_acceleration  0  (KDE kcminputrc [Mouse] XLbInptAccelProfileFlat "
                        "true)\nno warnings\n"));
}

// With "auto" the desktop is picked by XDG_CURRENT_DESKTOP, a list separated by colons in which
// GNOME is found after "ubuntu".
TEST(PreferencesCheckTest, ADesktopWithoutItsSchemaIsANoteAndTheDefaultsStay) {
  TempDir dir;
  WriteFile(dir / "preferences", "follow = auto\n");
  std::filesystem::create_directories(dir / "share");
  // GSettings finds its schemas in XDG_DATA_DIRS: here, none.
  const ChildResult result =
      RunChild({kHostPath, "check", "--preferences", (dir / "preferences").string()}, "",
               {"XDG_CURRENT_DESKTOP=ubuntu:GNOME", "XDG_DATA_DIRS=" + (dir / "share").string(),
                "GSETTINGS_BACKEND=memory"});
  // What the desktop cannot give is a note and not a warning, so the status stays 0.
  EXPECT_EQ(result.exit_status, 0) << result.out << result.err;
  EXPECT_THAT(result.out, HasSubstr("follow              auto  (line 1): GNOME, as "
                                    "XDG_CURRENT_DESKTOP is ubuntu:GNOME\n"
                                    "mouse_speed         65536  (the default)\n"));
  EXPECT_THAT(result.out,
              HasSubstr("note: gsettings cannot read org.gnome.desktop.peripherals.mouse "
                        "(No schemas installed): GNOME's schemas are in "
                        "gsettings-desktop-schemas\n"));
}

}  // namespace
}  // namespace host_testing
