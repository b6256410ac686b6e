// The host's preferences file: what each file makes the live run tell the add-on (the `pref` and
// `control` commands, in order), which lines it complains about, and how the file is read through
// the boot directory.
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host_test_support.h"
#include "notes.h"
#include "platform/control/BootDirectory.h"
#include "preference_notes.h"
#include "preference_updates.h"
#include "script/writer.h"

namespace {

using platform::Preference;
using preferences::FileRead;
using preferences::Told;
using preferences::Values;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// A complaint the case expects. Lines count from 1, and the words need only be a part of the
// message.
struct ProblemExpected {
  int line;
  std::string words;
};

// One call of Apply: the values before, the file's text, and the commands and problems that must
// come of them.
struct FileCase {
  const char* name;
  std::optional<std::string> text;  // none: no file
  std::vector<std::string> told;    // what the add-on is told, as script lines
  // In the order they are reported, and complete: one problem too many fails the case as well.
  std::vector<ProblemExpected> problems = {};
  // What the add-on was told before; none: every default.
  std::optional<Values> before = std::nullopt;
  // Asks for `control 9` at the end even if the acceleration is unchanged, as after a hang-up.
  bool always_acceleration = false;
};

// Every value from a file before: speed 8192, click speed 400000 µs, acceleration 32768.
Values Earlier() {
  // Each value set below differs from its default (65536, 500000 and 65536), so a fall back to a
  // default shows up as a command.
  Values values = preferences::Defaults();
  values[static_cast<size_t>(Preference::kMouseSpeed)] = Told{8192, 1};
  values[static_cast<size_t>(Preference::kClickSpeed)] = Told{400000, 2};
  values[static_cast<size_t>(Preference::kMouseAcceleration)] = Told{32768, 3};
  return values;
}

// Makes the result of a read without touching the disk. No text becomes a missing file, while an
// empty text is still a file that was read.
FileRead ReadOf(const std::optional<std::string>& text) {
  FileRead read;
  read.kind = text ? FileRead::Kind::kRead : FileRead::Kind::kMissing;
  if (text) read.text = *text;
  return read;
}

// Turns commands into script lines, so that the cases can be written, and their failures read, as
// text.
std::vector<std::string> Lines(const std::vector<script::Command>& commands) {
  std::vector<std::string> lines;
  for (const script::Command& command : commands) lines.push_back(script::WriteCommand(command));
  return lines;
}

// Shows a failing case by its name, since GoogleTest would otherwise print the struct's bytes.
void PrintTo(const FileCase& c, std::ostream* out) {
  *out << c.name;
}

class PreferencesFileTest : public ::testing::TestWithParam<FileCase> {};

// Commands are compared in order and in full, so a notice that is extra, missing or early fails
// the case.
TEST_P(PreferencesFileTest, TellsTheAddOnWhatChangedInTheNoticesOrder) {
  const FileCase& c = GetParam();
  const preferences::Update update = preferences::Apply(c.before.value_or(preferences::Defaults()),
                                                        ReadOf(c.text), c.always_acceleration);
  EXPECT_THAT(Lines(update.commands), ElementsAreArray(c.told));
  // Stops here on a different count, since the loop indexes both lists by the expected one.
  ASSERT_EQ(update.problems.size(), c.problems.size());
  for (size_t i = 0; i < c.problems.size(); ++i) {
    EXPECT_EQ(update.problems[i].line, c.problems[i].line) << update.problems[i].message;
    EXPECT_THAT(update.problems[i].message, HasSubstr(c.problems[i].words));
  }
}

// Each `pref` is followed by its own notice: 7 for the speed, 8 for the click speed, 9 for the
// acceleration. A name the file leaves out goes back to its default, but a line that cannot be
// used keeps the value before. In BeyondSixtyFourBits the click speed thus stays 400000 without a
// command, while the speed and the acceleration return to 65536. Only the final value is compared
// with the one before: of two mouse_speed lines just 32768 is told, and the same values on other
// lines tell nothing.
INSTANTIATE_TEST_SUITE_P(
    Files, PreferencesFileTest,
    ::testing::Values(
        FileCase{"NoFileIsTheDefaults", std::nullopt, {}},
        FileCase{"NoFileAnyMoreBringsTheDefaultsBack",
                 std::nullopt,
                 {"pref mouse_speed 65536", "control 7", "pref click_speed 500000", "control 8",
                  "pref mouse_accel 65536", "control 9"},
                 {},
                 Earlier()},
        FileCase{"EveryValueSpeedClickAcceleration",
                 "mouse_acceleration = 32768\nclick_speed = 400000\nmouse_speed = 8192\n",
                 {"pref mouse_speed 8192", "control 7", "pref click_speed 400000", "control 8",
                  "pref mouse_accel 32768", "control 9"}},
        FileCase{"CommentsBlanksCarriageReturnsAndAByteOrderMark",
                 "\xEF\xBB\xBF# mine\r\n\r\n\t mouse_speed=16384   # faster\r\n# click_speed = 1\n",
                 {"pref mouse_speed 16384", "control 7"}},
        FileCase{"TheLimitsOfEachRange",
                 "mouse_speed = 1048576\nclick_speed = 50000\nmouse_acceleration = 0\n",
                 {"pref mouse_speed 1048576", "control 7", "pref click_speed 50000", "control 8",
                  "pref mouse_accel 0", "control 9"}},
        FileCase{"OutOfRangeKeepsTheValueBefore",
                 "mouse_speed = 8191\nclick_speed = 5000001\nmouse_acceleration = -1\n",
                 {},
                 {{1, "mouse_speed: 8191 is out of range (8192 to 1048576)"},
                  {2, "click_speed: 5000001 is out of range (50000 to 5000000 microseconds)"},
                  {3, "mouse_acceleration: -1 is out of range (0 to 1048576)"}},
                 Earlier()},
        FileCase{"BeyondSixtyFourBitsIsOutOfRange",
                 "click_speed = 99999999999999999999999\n",
                 {"pref mouse_speed 65536", "control 7", "pref mouse_accel 65536", "control 9"},
                 {{1, "click_speed: 99999999999999999999999 is out of range"}},
                 Earlier()},
        FileCase{"NotANumberKeepsTheValueBefore",
                 "mouse_speed = fast\nclick_speed =\nmouse_acceleration = 0x100\n",
                 {},
                 {{1, "mouse_speed: \"fast\" is not a whole number; the value before stays"},
                  {2, "click_speed has no value"},
                  {3, "mouse_acceleration: \"0x100\" is not a whole number"}},
                 Earlier()},
        FileCase{"UnknownNamesAndOtherLinesAreIgnored",
                 "speed = 3\nmouse_speed 8192\nclick_speed = 250000\n",
                 {"pref click_speed 250000", "control 8"},
                 {{1, "unknown name \"speed\""},
                  {2, "\"mouse_speed 8192\" is not a \"name = value\" line"}}},
        FileCase{"TheLastOfTwoLinesCounts",
                 "mouse_speed = 8192\nmouse_speed = 32768\n",
                 {"pref mouse_speed 32768", "control 7"},
                 {{2, "mouse_speed is given on line 1 too; this line counts"}}},
        FileCase{"TheSameValuesOnOtherLinesAreNoChange",
                 "\n\nmouse_acceleration = 32768\nmouse_speed = 8192\nclick_speed = 400000\n",
                 {},
                 {},
                 Earlier()},
        FileCase{"AHangUpAlwaysEndsWithTheAccelerationNotice",
                 "mouse_speed = 16384\n",
                 {"pref mouse_speed 16384", "control 7", "control 9"},
                 {},
                 std::nullopt,
                 true},
        FileCase{"AHangUpThatChangesTheAccelerationSendsItsNoticeOnce",
                 "mouse_acceleration = 16384\n",
                 {"pref mouse_accel 16384", "control 9"},
                 {},
                 std::nullopt,
                 true}),
    [](const auto& info) { return info.param.name; });

// Unlike a missing file, which brings the defaults back, an unreadable one changes nothing and
// tells the add-on nothing.
TEST(PreferencesFileTest, AFileThatCannotBeReadKeepsEveryValue) {
  FileRead read;
  read.kind = FileRead::Kind::kUnreadable;
  read.error = "it is a folder";
  const preferences::Update update = preferences::Apply(Earlier(), read, false);
  EXPECT_TRUE(update.commands.empty());
  EXPECT_EQ(update.values, Earlier());
  ASSERT_EQ(update.problems.size(), 1u);
  EXPECT_EQ(update.problems[0].line, 0);
  EXPECT_THAT(update.problems[0].message, HasSubstr("it is a folder"));
}

TEST(PreferencesFileTest, EachValueKnowsItsLineOrThatItIsTheDefault) {
  const preferences::Update update = preferences::Apply(
      Earlier(), ReadOf("# speed\nmouse_speed = 8192\nclick_speed = x\n"), false);
  // The value is the same as before, yet its line is brought up to date from 1 to 2.
  EXPECT_EQ(preferences::ToldFor(update.values, Preference::kMouseSpeed), (Told{8192, 2}));
  // Unreadable: the value and its origin from before.
  EXPECT_EQ(preferences::ToldFor(update.values, Preference::kClickSpeed), (Told{400000, 2}));
  EXPECT_EQ(preferences::ToldFor(update.values, Preference::kMouseAcceleration), (Told{65536, 0}));
}

// Returns what NoteUpdate writes to standard error at the given verbosity, with "P" as the name of
// the file.
std::string NotesOf(const preferences::Update& update, const FileRead& read, bool at_start,
                    Verbosity verbosity) {
  // The verbosity outlives this call, so it is set back to normal before returning; otherwise
  // later tests would run with it.
  notes::SetVerbosity(verbosity);
  ::testing::internal::CaptureStderr();
  preference_notes::NoteUpdate(update, read, "P", at_start);
  notes::SetVerbosity(Verbosity::kNormal);
  return ::testing::internal::GetCapturedStderr();
}

// The same update is noted four times with only the moment and the verbosity changed, so each
// difference in the text comes from those two.
TEST(PreferenceNotesTest, VerboseSaysWhereEachValueCameFromAndEveryChangeIsNoted) {
  const FileRead read = ReadOf("mouse_speed = 8192\nclick_speed = 1\n");
  // The click speed of 1 is refused, so its default stays and the mouse speed is the only value
  // that changes.
  const preferences::Update start = preferences::Apply(preferences::Defaults(), read, false);
  const std::string problem =
      "input_server: P:2: click_speed: 1 is out of range (50000 to 5000000 microseconds); the "
      "value before stays\n";
  EXPECT_EQ(NotesOf(start, read, true, Verbosity::kVerbose),
            problem +
                "input_server: preference mouse_speed 8192 (P:1)\n"
                "input_server: preference click_speed 500000 microseconds (the default)\n"
                "input_server: preference mouse_acceleration 65536 (the default)\n");
  // At the start, normal verbosity leaves out the values and keeps the problem.
  EXPECT_EQ(NotesOf(start, read, true, Verbosity::kNormal), problem);
  // After the start a changed value is noted even at normal verbosity. The other two did not
  // change and are not mentioned.
  EXPECT_EQ(NotesOf(start, read, false, Verbosity::kNormal),
            problem + "input_server: preference mouse_speed 8192 (P:1)\n");
  // Quiet drops the problem as well as the change.
  EXPECT_EQ(NotesOf(start, read, false, Verbosity::kQuiet), "");

  // With no file there is no line to name, so the note gives the missing file as the reason for
  // the defaults.
  const FileRead missing = ReadOf(std::nullopt);
  EXPECT_THAT(NotesOf(preferences::Apply(preferences::Defaults(), missing, false), missing, true,
                      Verbosity::kVerbose),
              HasSubstr("input_server: no preferences file P: the defaults\n"));
}

// Reading through the boot directory: as the add-on's files are read.
class PreferencesReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder exists from the start, so a missing result is about the file itself.
    std::filesystem::create_directories(folder);
    platform::SetBootDirectory((dir / "boot").string());
  }
  // The boot directory set above is not held by the fixture, so it has to be cleared here, or
  // later tests would still read through this test's folder.
  void TearDown() override { platform::ClearBootDirectory(); }

  // Must stay the first member: the paths below are built from it, and members are initialised in
  // the order they are declared.
  host_testing::TempDir dir;
  const std::filesystem::path folder = dir / "boot/home/config/settings";
  // Where kPreferencesPath leads once the boot directory is set; the tests write here and read by
  // that path.
  const std::filesystem::path file = folder / "scrollwick-preferences";
};

// One path is in turn missing, a regular file, a folder and a FIFO. Each is removed before the
// next is made, so every result comes from what is there now.
TEST_F(PreferencesReadTest, ReadsARegularFileAndTellsMissingFromUnreadable) {
  EXPECT_EQ(preferences::ReadFile(preferences::kPreferencesPath).kind, FileRead::Kind::kMissing);

  host_testing::WriteFile(file, "mouse_speed = 8192\n");
  FileRead read = preferences::ReadFile(preferences::kPreferencesPath);
  EXPECT_EQ(read.kind, FileRead::Kind::kRead);
  EXPECT_EQ(read.text, "mouse_speed = 8192\n");

  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  read = preferences::ReadFile(preferences::kPreferencesPath);
  EXPECT_EQ(read.kind, FileRead::Kind::kUnreadable);
  EXPECT_EQ(read.error, "it is a folder");

  // A FIFO would block a plain open until a writer came.
  std::filesystem::remove(file);
  // An ASSERT, since without the FIFO the read below would find a missing file and say nothing
  // about FIFOs.
  ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
  read = preferences::ReadFile(preferences::kPreferencesPath);
  EXPECT_EQ(read.kind, FileRead::Kind::kUnreadable);
  EXPECT_EQ(read.error, "it is not a regular file");
}

// The bound itself is still allowed: 65536 bytes are read, and 65537 are refused with the bound
// named in the error.
TEST_F(PreferencesReadTest, AFileBeyondTheBoundIsNotRead) {
  host_testing::WriteFile(file, std::string(preferences::kMaxPreferencesBytes, '#'));
  EXPECT_EQ(preferences::ReadFile(preferences::kPreferencesPath).kind, FileRead::Kind::kRead);
  host_testing::WriteFile(file, std::string(preferences::kMaxPreferencesBytes + 1, '#'));
  const FileRead read = preferences::ReadFile(preferences::kPreferencesPath);
  EXPECT_EQ(read.kind, FileRead::Kind::kUnreadable);
  EXPECT_THAT(read.error, HasSubstr("larger than 65536 bytes"));
}

TEST_F(PreferencesReadTest, ALinkNeverLeadsOutOfTheBootDirectory) {
  // Outside, a file that would set the speed; the link's target, taken inside the boot directory,
  // is not there.
  host_testing::WriteFile(dir / "outside", "mouse_speed = 8192\n");
  // An absolute target, which is looked up from the boot directory and not from the system's root.
  std::filesystem::create_symlink(dir / "outside", file);
  EXPECT_EQ(preferences::ReadFile(preferences::kPreferencesPath).kind, FileRead::Kind::kMissing);
  // Creating a link fails where one already exists, so the first has to go.
  std::filesystem::remove(file);
  // The folder is three levels below the boot directory, so four steps up would end beside it,
  // right where the outside file lies. Followed as usual the link would reach that file; held
  // inside the boot directory it finds nothing.
  std::filesystem::create_symlink("../../../../outside", file);
  EXPECT_EQ(preferences::ReadFile(preferences::kPreferencesPath).kind, FileRead::Kind::kMissing);
}

}  // namespace
