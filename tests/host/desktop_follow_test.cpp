// Following the desktop's own mouse settings, short of a desktop: how each setting becomes the
// add-on's units, how `auto` picks a desktop, what each desktop's settings read as, and how the
// file and the desktop make the values the add-on is told.
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "desktop_mapping.h"
#include "follow_choice.h"
#include "gnome_settings.h"
#include "kde_settings.h"
#include "preference_updates.h"
#include "script/writer.h"

namespace {

using platform::Preference;
using preferences::DesktopReading;
using preferences::DesktopValue;
using preferences::Follow;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The tests feed plain values, environment maps and settings text to the preferences functions, so
// no desktop is needed. They follow the path of a setting: a number is mapped to the add-on's
// unit, a desktop is chosen, its settings text becomes a DesktopReading with values, origins and
// notes, and Apply merges that reading with the user's file into values and commands. The first
// three groups of rules are tables of named cases; the rest are single tests that share small
// helpers for building readings and comparing results.
struct MappingCase {
  const char* name;
  // A callable and not a value, so rows can use mapping functions with different arguments, and
  // the mapping runs inside the test body where a failure belongs to its case.
  std::function<int64()> mapped;
  // The expected speeds fit 2^(12 + pixels), with pixels = 4 × 2^speed. Speed 0 gives 4 pixels and
  // 2^16 = 65536; speed 1 gives 8 pixels and 2^20 = 1048576; speed 0.5 gives about 5.657 pixels
  // and about 206653. Speeds outside -1 to 1 are held to that range first, so 7 gives the same as
  // 1.
  int64 expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name; without
// it a failure would show the raw bytes of the struct.
void PrintTo(const MappingCase& c, std::ostream* out) {
  *out << c.name;
}

class DesktopMappingTest : public ::testing::TestWithParam<MappingCase> {};

TEST_P(DesktopMappingTest, GivesTheDocumentedValue) {
  // For the X server's fraction the rows fit (numerator / denominator - 1) × 65536, held between 0
  // and 1048576: 5/2 gives 1.5 × 65536 = 98304, 1/2 would be negative and gives 0, and 40/1 is cut
  // to the largest value. A denominator of 0 counts as 1, so 4/0 gives 3 × 65536 = 196608. Click
  // times are milliseconds × 1000 held between 50000 and 5000000, so 10 ms gives 50000 and not
  // 10000.
  EXPECT_EQ(GetParam().mapped(), GetParam().expected);
}

// The README's table of rules, case by case.
INSTANTIATE_TEST_SUITE_P(
    Rules, DesktopMappingTest,
    ::testing::Values(
        // The pointer speed: four pixels a count at 0, times 2^speed.
        MappingCase{"SpeedZeroIsTheDefault",
                    [] { return preferences::MouseSpeedForPointerSpeed(0); }, 65536},
        MappingCase{"SpeedOneDoublesToEightPixels",
                    [] { return preferences::MouseSpeedForPointerSpeed(1); }, 1048576},
        MappingCase{"SpeedMinusOneHalvesToTwoPixels",
                    [] { return preferences::MouseSpeedForPointerSpeed(-1); }, 16384},
        MappingCase{"SpeedOneHalf", [] { return preferences::MouseSpeedForPointerSpeed(0.5); },
                    206653},
        MappingCase{"SpeedMinusOneHalf",
                    [] { return preferences::MouseSpeedForPointerSpeed(-0.5); }, 29094},
        MappingCase{"SpeedBeyondOneIsOne", [] { return preferences::MouseSpeedForPointerSpeed(7); },
                    1048576},
        MappingCase{"SpeedBelowMinusOneIsMinusOne",
                    [] { return preferences::MouseSpeedForPointerSpeed(-2.5); }, 16384},
        MappingCase{"SpeedNotANumberIsZero",
                    [] { return preferences::MouseSpeedForPointerSpeed(std::nan("")); }, 65536},
        // The profile.
        MappingCase{"FlatIsNoAcceleration",
                    [] { return preferences::AccelerationForProfile(true); }, 0},
        MappingCase{"AnyOtherProfileIsTheDefault",
                    [] { return preferences::AccelerationForProfile(false); }, 65536},
        // The double-click time.
        MappingCase{"MillisecondsBecomeMicroseconds",
                    [] { return preferences::ClickSpeedForMilliseconds(400); }, 400000},
        MappingCase{"TooShortIsTheShortest",
                    [] { return preferences::ClickSpeedForMilliseconds(10); }, 50000},
        MappingCase{"NegativeIsTheShortest",
                    [] { return preferences::ClickSpeedForMilliseconds(-5); }, 50000},
        MappingCase{"TooLongIsTheLongest",
                    [] { return preferences::ClickSpeedForMilliseconds(9000); }, 5000000},
        // The X server's pointer acceleration.
        MappingCase{"TheXDefaultOfTwoIsTheDefault",
                    [] { return preferences::AccelerationForPointerControl(2, 1); }, 65536},
        MappingCase{"XOneIsNoAcceleration",
                    [] { return preferences::AccelerationForPointerControl(1, 1); }, 0},
        MappingCase{"XBelowOneIsNoAcceleration",
                    [] { return preferences::AccelerationForPointerControl(1, 2); }, 0},
        MappingCase{"XThree", [] { return preferences::AccelerationForPointerControl(3, 1); },
                    131072},
        MappingCase{"XFiveHalves", [] { return preferences::AccelerationForPointerControl(5, 2); },
                    98304},
        MappingCase{"XFarBeyondIsTheLargest",
                    [] { return preferences::AccelerationForPointerControl(40, 1); }, 1048576},
        MappingCase{"XNoDenominatorIsTheNumerator",
                    [] { return preferences::AccelerationForPointerControl(4, 0); }, 196608}),
    [](const auto& info) { return info.param.name; });

struct ResolveCase {
  const char* name;
  Follow asked;
  // Holds the variables the case sets; a name that is not in the map is unset for the code under
  // test.
  std::map<std::string, std::string> environment;
  bool have_x11;
  Follow desktop;
  // A part of the expected explanation, not the whole. An empty string matches whatever is said,
  // for cases where the wording does not matter.
  std::string why;
};

void PrintTo(const ResolveCase& c, std::ostream* out) {
  *out << c.name;
}

class FollowResolveTest : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(FollowResolveTest, AutoPicksByTheSessionsDesktop) {
  const ResolveCase& c = GetParam();
  const preferences::FollowResolved resolved = preferences::ResolveFollow(
      c.asked,
      [&](const char* name) -> const char* {
        // Answers as getenv does, with a null pointer for an unset variable. The pointer returned
        // otherwise points into the case's own map, which outlives the call.
        const auto found = c.environment.find(name);
        return found == c.environment.end() ? nullptr : found->second.c_str();
      },
      c.have_x11);
  EXPECT_EQ(resolved.desktop, c.desktop);
  EXPECT_THAT(resolved.why, HasSubstr(c.why));
}

// A desktop asked for by name is taken whatever the environment says. With auto, the entries of
// XDG_CURRENT_DESKTOP between colons are compared whole: "ubuntu:GNOME" picks GNOME, and
// "NOTGNOME" does not. If neither GNOME nor KDE is named, the X server is picked when DISPLAY is
// not empty and the build has X11. An empty DISPLAY counts as unset. GNOME is picked even where
// have_x11 is false.
INSTANTIATE_TEST_SUITE_P(
    Choices, FollowResolveTest,
    ::testing::Values(
        ResolveCase{"ANamedDesktopIsTaken",
                    Follow::kKde,
                    {{"XDG_CURRENT_DESKTOP", "GNOME"}},
                    true,
                    Follow::kKde,
                    ""},
        ResolveCase{"Gnome",
                    Follow::kAuto,
                    {{"XDG_CURRENT_DESKTOP", "GNOME"}},
                    true,
                    Follow::kGnome,
                    "XDG_CURRENT_DESKTOP is GNOME"},
        ResolveCase{"ADesktopBuiltOnGnome",
                    Follow::kAuto,
                    {{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}, {"DISPLAY", ":0"}},
                    true,
                    Follow::kGnome,
                    "ubuntu:GNOME"},
        ResolveCase{"GnomeClassic",
                    Follow::kAuto,
                    {{"XDG_CURRENT_DESKTOP", "GNOME-Classic:GNOME"}},
                    false,
                    Follow::kGnome,
                    ""},
        ResolveCase{"Kde",
                    Follow::kAuto,
                    {{"XDG_CURRENT_DESKTOP", "KDE"}, {"DISPLAY", ":0"}},
                    true,
                    Follow::kKde,
                    "KDE"},
        ResolveCase{"AnotherDesktopOnXIsTheXServer",
                    Follow::kAuto,
                    {{"XDG_CURRENT_DESKTOP", "XFCE"}, {"DISPLAY", ":1"}},
                    true,
                    Follow::kX11,
                    "XDG_CURRENT_DESKTOP (XFCE) names neither GNOME nor KDE and DISPLAY is :1"},
        ResolveCase{"NoDesktopNamedOnXIsTheXServer",
                    Follow::kAuto,
                    {{"DISPLAY", ":1"}},
                    true,
                    Follow::kX11,
                    "XDG_CURRENT_DESKTOP is unset and DISPLAY is :1"},
        ResolveCase{"ANameThatOnlyContainsGnomeIsNotGnome",
                    Follow::kAuto,
                    {{"XDG_CURRENT_DESKTOP", "NOTGNOME"}},
                    true,
                    Follow::kNone,
                    "DISPLAY is unset"},
        ResolveCase{"NothingToFollow",
                    Follow::kAuto,
                    {{"DISPLAY", ""}},
                    true,
                    Follow::kNone,
                    "XDG_CURRENT_DESKTOP is unset and DISPLAY is unset"},
        ResolveCase{"NoXInThisBuild",
                    Follow::kAuto,
                    {{"DISPLAY", ":0"}},
                    false,
                    Follow::kNone,
                    "built without X11"}),
    [](const auto& info) { return info.param.name; });

// What one preference of a reading is: its value and origin, or none.
std::optional<std::pair<int64, std::string>> Of(const DesktopReading& reading, Preference which) {
  // Value and origin are returned as one pair so that a test can compare both at once; an empty
  // result means that the reading does not follow this preference.
  if (!reading.For(which)) return std::nullopt;
  return std::make_pair(reading.For(which)->value, reading.For(which)->origin);
}

// Each line holds a schema, a key and a value, as the origin texts repeat them. Speed -0.5 is 4 ×
// 2^-0.5, about 2.83 pixels, which gives 29094, and 250 ms becomes 250000 microseconds.
TEST(GnomeSettingsTest, ReadsTheThreeKeysOfTheListing) {
  const DesktopReading reading = preferences::GnomeReadingFrom(
      "org.gnome.desktop.peripherals.mouse accel-profile 'flat'\n"
      "org.gnome.desktop.peripherals.mouse double-click 250\n"
      "org.gnome.desktop.peripherals.mouse left-handed false\n"
      "org.gnome.desktop.peripherals.mouse speed -0.5\n");
  EXPECT_EQ(Of(reading, Preference::kMouseSpeed),
            std::make_pair(int64{29094},
                           std::string("GNOME org.gnome.desktop.peripherals.mouse speed -0.5")));
  EXPECT_EQ(Of(reading, Preference::kMouseAcceleration),
            std::make_pair(int64{0}, std::string("GNOME org.gnome.desktop.peripherals.mouse "
                                                 "accel-profile 'flat'")));
  EXPECT_EQ(Of(reading, Preference::kClickSpeed),
            std::make_pair(int64{250000}, std::string("GNOME org.gnome.desktop.peripherals.mouse "
                                                      "double-click 250")));
  // The left-handed line is a key that is not followed, and it is passed over without a note.
  EXPECT_THAT(reading.notes, IsEmpty());
}

TEST(GnomeSettingsTest, AKeyAnOlderGnomeLacksOrAValueItNeverWritesIsANote) {
  const DesktopReading reading = preferences::GnomeReadingFrom(
      "org.gnome.desktop.peripherals.mouse accel-profile 'sideways'\n"
      "org.gnome.desktop.peripherals.mouse speed 0.0\n"
      "org.gnome.desktop.peripherals.touchpad double-click 250\n");
  EXPECT_EQ(Of(reading, Preference::kMouseSpeed)->first, 65536);
  EXPECT_FALSE(reading.For(Preference::kMouseAcceleration));
  // The listing does have a double-click key, but under the touchpad's schema; the schema has to
  // match as well as the key, so it does not stand in for the mouse's.
  EXPECT_FALSE(reading.For(Preference::kClickSpeed));
  // A value that cannot be used and a key that is absent both leave the preference empty, but each
  // gets its own wording so that the user can tell them apart.
  EXPECT_THAT(reading.notes,
              ElementsAre(HasSubstr("accel-profile is 'sideways', which is not what GNOME writes: "
                                    "mouse_acceleration is not followed"),
                          HasSubstr("has no key double-click (before GNOME 40): click_speed is not "
                                    "followed")));
}

struct KConfigCase {
  const char* name;
  // The whole text of a configuration file, so that a case can show how groups and repeated lines
  // affect the search.
  std::string text;
  // Empty when the search must find nothing, which is different from finding an empty value.
  std::optional<std::string> value;  // of [Mouse] XLbInptPointerAcceleration
};

void PrintTo(const KConfigCase& c, std::ostream* out) {
  *out << c.name;
}

class KConfigTest : public ::testing::TestWithParam<KConfigCase> {};

TEST_P(KConfigTest, FindsTheKeyOfItsGroup) {
  EXPECT_EQ(preferences::KConfigValue(GetParam().text, "Mouse", "XLbInptPointerAcceleration"),
            GetParam().value);
}

// The group header has to match as a whole, so [Mouse][Sub] is not [Mouse]. A group may come back
// later in the file, and its last line for the key counts: 0.1 and then 0.3 gives 0.3. A suffix
// such as [$i] is a flag and is dropped, while [de] names a language and makes it another key.
INSTANTIATE_TEST_SUITE_P(
    Files, KConfigTest,
    ::testing::Values(
        KConfigCase{"InItsGroup", "[Mouse]\nXLbInptPointerAcceleration=0.4\n", "0.4"},
        KConfigCase{"BlanksAroundAreTrimmed", "[Mouse]\n  XLbInptPointerAcceleration = -0.2 \r\n",
                    "-0.2"},
        KConfigCase{"InAnotherGroupIsNotIt",
                    "[Keyboard]\nXLbInptPointerAcceleration=0.4\n[Mouse]\ncursorTheme=breeze\n",
                    std::nullopt},
        KConfigCase{"ANestedGroupIsAnotherGroup", "[Mouse][Sub]\nXLbInptPointerAcceleration=0.4\n",
                    std::nullopt},
        KConfigCase{"TheLastLineCounts",
                    "[Mouse]\nXLbInptPointerAcceleration=0.1\n[Other]\n[Mouse]\n"
                    "XLbInptPointerAcceleration=0.3\n",
                    "0.3"},
        KConfigCase{"FlagsAreDropped", "[Mouse]\nXLbInptPointerAcceleration[$i]=0.7\n", "0.7"},
        KConfigCase{"ALocalisedKeyIsAnotherKey", "[Mouse]\nXLbInptPointerAcceleration[de]=0.7\n",
                    std::nullopt},
        KConfigCase{"ACommentIsNoKey", "[Mouse]\n# XLbInptPointerAcceleration=0.7\n", std::nullopt},
        KConfigCase{"APrefixOfTheKeyIsNotIt", "[Mouse]\nXLbInptPointerAccelerationX=0.7\n",
                    std::nullopt}),
    [](const auto& info) { return info.param.name; });

// The first text is kcminputrc, for speed and profile, and the second is kdeglobals, for the
// double-click time. Speed 1 means 8 pixels and gives 1048576; a flat profile gives acceleration
// 0.
TEST(KdeSettingsTest, ReadsPlasmasKeysAndTakesItsDefaultsForThoseNotThere) {
  const DesktopReading set = preferences::KdeReadingFrom(
      "[Mouse]\nXLbInptAccelProfileFlat=true\nXLbInptPointerAcceleration=1\n",
      "[General]\nColorScheme=BreezeDark\n[KDE]\nDoubleClickInterval=300\n");
  EXPECT_EQ(Of(set, Preference::kMouseSpeed),
            std::make_pair(int64{1048576},
                           std::string("KDE kcminputrc [Mouse] XLbInptPointerAcceleration 1")));
  EXPECT_EQ(
      Of(set, Preference::kMouseAcceleration),
      std::make_pair(int64{0}, std::string("KDE kcminputrc [Mouse] XLbInptAccelProfileFlat true")));
  EXPECT_EQ(
      Of(set, Preference::kClickSpeed),
      std::make_pair(int64{300000}, std::string("KDE kdeglobals [KDE] DoubleClickInterval 300")));

  // Two kinds of absence are covered together: a kcminputrc that is not there at all, and a
  // kdeglobals that has the group but not the key. Both lead to Plasma's defaults.
  const DesktopReading unset = preferences::KdeReadingFrom(std::nullopt, "[KDE]\n");
  EXPECT_EQ(Of(unset, Preference::kMouseSpeed)->first, 65536);
  EXPECT_EQ(Of(unset, Preference::kMouseAcceleration)->first, 65536);
  // A default still counts as the desktop's value and its origin says so. This differs from GNOME,
  // where a missing double-click key is not followed.
  EXPECT_EQ(
      Of(unset, Preference::kClickSpeed),
      std::make_pair(int64{400000}, std::string("KDE kdeglobals [KDE] DoubleClickInterval not set: "
                                                "Plasma's default 400")));
  // Keys that are not set are normal in Plasma's files, so they leave no notes.
  EXPECT_THAT(unset.notes, IsEmpty());
}

// An unusable value is not replaced by Plasma's default, unlike a missing one: the preference
// stays empty, and a note names the key and the value found.
TEST(KdeSettingsTest, AValuePlasmaNeverWritesIsANoteAndNotFollowed) {
  const DesktopReading reading = preferences::KdeReadingFrom(
      "[Mouse]\nXLbInptAccelProfileFlat=maybe\nXLbInptPointerAcceleration=fast\n", std::nullopt);
  EXPECT_FALSE(reading.For(Preference::kMouseSpeed));
  EXPECT_FALSE(reading.For(Preference::kMouseAcceleration));
  // The broken kcminputrc does not affect the click time, which comes from the other file; that
  // file is absent here, so 400 ms applies.
  EXPECT_EQ(Of(reading, Preference::kClickSpeed)->first, 400000);
  // ElementsAre fixes number and order: speed comes before the profile, although the file gives
  // them the other way round.
  EXPECT_THAT(reading.notes,
              ElementsAre("kcminputrc [Mouse] XLbInptPointerAcceleration is \"fast\", which Plasma "
                          "does not write: mouse_speed is not followed",
                          "kcminputrc [Mouse] XLbInptAccelProfileFlat is \"maybe\", which Plasma "
                          "does not write: mouse_acceleration is not followed"));
}

// The desktop's reading: speed from GNOME 0.5, click speed 250 ms; no acceleration.
DesktopReading Desktop() {
  // Acceleration is left empty on purpose, so that the tests using this reading also cover a
  // preference on which the desktop says nothing.
  DesktopReading reading;
  reading.For(Preference::kMouseSpeed) = DesktopValue{206653, "GNOME speed 0.5"};
  reading.For(Preference::kClickSpeed) = DesktopValue{250000, "GNOME double-click 250"};
  return reading;
}

// Commands are compared as the script text they are written as, which makes a failed comparison
// readable.
std::vector<std::string> Lines(const std::vector<script::Command>& commands) {
  std::vector<std::string> lines;
  for (const script::Command& command : commands) lines.push_back(script::WriteCommand(command));
  return lines;
}

preferences::FileRead Read(const std::string& text) {
  preferences::FileRead read;
  // Stands for a file that was read successfully, so that LayerOf goes on to the text without a
  // file on disk.
  read.kind = preferences::FileRead::Kind::kRead;
  read.text = text;
  return read;
}

// Each preference is settled by itself. The file's 300000 beats the desktop's 250000 for the click
// speed, the desktop's 206653 fills in the mouse speed that the file leaves out, and acceleration
// is in neither and keeps its default.
TEST(FollowedValuesTest, TheFilesValueWinsAndTheDesktopFillsTheRest) {
  const DesktopReading desktop = Desktop();
  const preferences::Update update = preferences::Apply(
      preferences::Defaults(), preferences::LayerOf(Read("follow = gnome\nclick_speed = 300000\n")),
      &desktop, false);
  // Each changed preference is sent as a pref command followed by its control command.
  // Acceleration is still 65536 as before, so nothing is sent for it.
  EXPECT_THAT(Lines(update.commands), ElementsAre("pref mouse_speed 206653", "control 7",
                                                  "pref click_speed 300000", "control 8"));
  EXPECT_EQ(preferences::ToldFor(update.values, Preference::kMouseSpeed).desktop,
            "GNOME speed 0.5");
  EXPECT_EQ(preferences::ToldFor(update.values, Preference::kClickSpeed).line, 2);
  EXPECT_EQ(preferences::ToldFor(update.values, Preference::kMouseAcceleration),
            (preferences::Told{65536, 0, ""}));
}

TEST(FollowedValuesTest, ALineThatCannotBeUsedKeepsItsValueWhateverTheDesktopSays) {
  preferences::Values before = preferences::Defaults();
  // 8192 is neither the default 65536 nor the desktop's 206653, so the result shows which of the
  // three was kept.
  before[static_cast<size_t>(Preference::kMouseSpeed)] = {8192, 2, ""};
  const DesktopReading desktop = Desktop();
  const preferences::Update update = preferences::Apply(
      before, preferences::LayerOf(Read("follow = gnome\nmouse_speed = fast\n")), &desktop, false);
  // No mouse_speed command appears: the unusable line blocks the desktop's value and leaves the
  // earlier one unchanged. The file does not mention click_speed, so the desktop's 250000 is sent
  // for that.
  EXPECT_THAT(Lines(update.commands), ElementsAre("pref click_speed 250000", "control 8"));
  EXPECT_EQ(preferences::ToldFor(update.values, Preference::kMouseSpeed).value, 8192);
}

TEST(FollowedValuesTest, TheFollowLineIsReadWithItsLineAndAChoiceThatCannotBeUsedIsNamed) {
  const preferences::ParsedFile auto_file = preferences::Parse("# mine\nfollow = auto\n");
  EXPECT_EQ(auto_file.follow.kind, preferences::Given::Kind::kValue);
  EXPECT_EQ(auto_file.follow.value, Follow::kAuto);
  EXPECT_EQ(auto_file.follow.line, 2);
  EXPECT_THAT(auto_file.problems, IsEmpty());

  const preferences::ParsedFile wrong = preferences::Parse("follow = xfce\nfollow =\n");
  EXPECT_EQ(wrong.follow.kind, preferences::Given::Kind::kUnreadable);
  std::vector<std::string> messages;
  for (const preferences::Problem& problem : wrong.problems) messages.push_back(problem.message);
  EXPECT_THAT(messages,
              ElementsAre("follow: \"xfce\" is not one of none, auto, gnome, kde and x11; the "
                          "choice before stays",
                          "follow is given on line 1 too; this line counts",
                          "follow has no value; the choice before stays"));
  // A text without a follow line gives kAbsent and not kUnreadable, which keeps "says nothing"
  // apart from "says something that cannot be used".
  EXPECT_EQ(preferences::Parse("").follow.kind, preferences::Given::Kind::kAbsent);
}

}  // namespace
