// The media tools' decisions without a bus: their command lines, which player, volume steps and
// mute, and where their setting and state live.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "host_test_support.h"
#include "media_command.h"
#include "player_choice.h"
#include "tool_files.h"
#include "volume.h"

namespace {

using media_tool::Command;
using media_tool::Tool;
using Kind = Command::Kind;

// A tool, the words after its name, and what they should parse to. The step stays 0 for commands
// that are not volume steps, and that 0 is checked too.
struct ArgumentsCase {
  Tool tool;
  std::vector<std::string_view> arguments;
  std::optional<Kind> kind;  // none: refused
  double step = 0;
};

// Shows a failing case as the command line it stands for, such as "clr ivolume 5".
void PrintTo(const ArgumentsCase& arguments_case, std::ostream* os) {
  *os << media_tool::ToolName(arguments_case.tool);
  for (std::string_view argument : arguments_case.arguments) *os << " " << argument;
}

class ParseCommandTest : public ::testing::TestWithParam<ArgumentsCase> {};

TEST_P(ParseCommandTest, TakesExactlyTheAddonsWords) {
  const std::optional<Command> command =
      media_tool::ParseCommand(GetParam().tool, GetParam().arguments);
  // Has to be an ASSERT: it ends the test on a mismatch, so past the return below both optionals
  // are known to hold a value and can be dereferenced.
  ASSERT_EQ(command.has_value(), GetParam().kind.has_value());
  if (!command) return;
  EXPECT_EQ(command->kind, *GetParam().kind);
  // Compared for each accepted command, so a "next" that came with a leftover step would fail. The
  // comparison allows for rounding in turning 5 percent into 0.05.
  EXPECT_DOUBLE_EQ(command->volume_step, GetParam().step);
}

// Amounts are whole percentages with 100 as the highest taken: "ivolume 100" is a step of 1.0 and
// 101 is refused. The direction comes from the word, so "dvolume 5" gives -0.05 while "dvolume -5"
// is refused. The cases are named by position because words such as "vol+" cannot stand in a test
// name; case0 is "clr next" and case15 is clr without words. A case added in the middle renumbers
// those after it.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseCommandTest,
    ::testing::Values(ArgumentsCase{Tool::kClr, {"next"}, Kind::kNext},
                      ArgumentsCase{Tool::kClr, {"prev"}, Kind::kPrevious},
                      ArgumentsCase{Tool::kClr, {"stop"}, Kind::kStop},
                      ArgumentsCase{Tool::kClr, {"play"}, Kind::kPlay},
                      ArgumentsCase{Tool::kClr, {"pause"}, Kind::kPause},
                      ArgumentsCase{Tool::kClr, {"ivolume", "5"}, Kind::kVolumeStep, 0.05},
                      ArgumentsCase{Tool::kClr, {"dvolume", "5"}, Kind::kVolumeStep, -0.05},
                      ArgumentsCase{Tool::kClr, {"ivolume", "100"}, Kind::kVolumeStep, 1.0},
                      ArgumentsCase{Tool::kSpctrl, {"next"}, Kind::kNext},
                      ArgumentsCase{Tool::kSpctrl, {"prev"}, Kind::kPrevious},
                      ArgumentsCase{Tool::kSpctrl, {"stop"}, Kind::kStop},
                      ArgumentsCase{Tool::kSpctrl, {"play"}, Kind::kPlay},
                      ArgumentsCase{Tool::kSpctrl, {"mute"}, Kind::kMute},
                      ArgumentsCase{Tool::kSpctrl, {"vol+"}, Kind::kVolumeStep, 0.05},
                      ArgumentsCase{Tool::kSpctrl, {"vol-"}, Kind::kVolumeStep, -0.05},
                      // Refused: another tool's word, missing, extra or bad amounts.
                      ArgumentsCase{Tool::kClr, {}, std::nullopt},
                      ArgumentsCase{Tool::kClr, {"mute"}, std::nullopt},
                      ArgumentsCase{Tool::kClr, {"next", "now"}, std::nullopt},
                      ArgumentsCase{Tool::kClr, {"ivolume"}, std::nullopt},
                      ArgumentsCase{Tool::kClr, {"ivolume", "101"}, std::nullopt},
                      ArgumentsCase{Tool::kClr, {"dvolume", "-5"}, std::nullopt},
                      ArgumentsCase{Tool::kClr, {"dvolume", "5x"}, std::nullopt},
                      ArgumentsCase{Tool::kClr, {"ivolume", ""}, std::nullopt},
                      ArgumentsCase{Tool::kSpctrl, {"pause"}, std::nullopt},
                      ArgumentsCase{Tool::kSpctrl, {"vol+", "5"}, std::nullopt},
                      ArgumentsCase{Tool::kSpctrl, {"NEXT"}, std::nullopt}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(PlayerMethodTest, TransportCommandsAreTheirMprisMethods) {
  EXPECT_STREQ(media_tool::PlayerMethod(Kind::kNext), "Next");
  EXPECT_STREQ(media_tool::PlayerMethod(Kind::kPrevious), "Previous");
  EXPECT_STREQ(media_tool::PlayerMethod(Kind::kStop), "Stop");
  EXPECT_STREQ(media_tool::PlayerMethod(Kind::kPlay), "Play");
  EXPECT_STREQ(media_tool::PlayerMethod(Kind::kPause), "Pause");
  // Volume steps and mute have no MPRIS method, as they work through the Volume property. Null is
  // how PlayerMethod says so, and a caller has to check for it before using the name.
  EXPECT_EQ(media_tool::PlayerMethod(Kind::kVolumeStep), nullptr);
  EXPECT_EQ(media_tool::PlayerMethod(Kind::kMute), nullptr);
}

// The names on a bus, those among them that are playing, and the setting, where an empty string
// means that none was made. No chosen name means that the tool has nobody to send its command to.
struct ChoiceCase {
  const char* name;
  std::vector<std::string> bus_names;
  std::vector<std::string> playing;
  std::string setting;
  std::optional<std::string> chosen;
};

void PrintTo(const ChoiceCase& choice_case, std::ostream* os) {
  *os << choice_case.name;
}

class ChoosePlayerTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChoosePlayerTest, SettingThenPlayingThenFirst) {
  const std::vector<std::string>& playing = GetParam().playing;
  // ChoosePlayer takes the playing status through a callback, so a plain list can stand in for
  // asking the players over a bus.
  EXPECT_EQ(media_tool::ChoosePlayer(GetParam().bus_names, GetParam().setting,
                                     [&playing](const std::string& name) {
                                       return std::find(playing.begin(), playing.end(), name) !=
                                              playing.end();
                                     }),
            GetParam().chosen);
}

// The suffix on b is the form MPRIS gives to a further instance of a player; the short setting "b"
// has to match it all the same.
constexpr const char* kA = "org.mpris.MediaPlayer2.a";
constexpr const char* kB = "org.mpris.MediaPlayer2.b.instance7";

// Names are listed out of order on purpose: with {kB, kA} and nobody playing, the result is kA, so
// "first" means by name and not by place in the list. Unique names such as ":1.4", the bus's own
// name and the bare MPRIS prefix with nothing after it are not players. A setting that matches
// nobody gives no choice even while kA is playing, and the prefix alone as a setting does not
// match the names that begin with it.
INSTANTIATE_TEST_SUITE_P(
    Buses, ChoosePlayerTest,
    ::testing::Values(
        ChoiceCase{"the_playing_one", {":1.4", kB, kA, "org.freedesktop.DBus"}, {kB}, "", kB},
        ChoiceCase{"first_by_name_when_none_plays", {kB, kA}, {}, "", kA},
        ChoiceCase{"short_setting_matches_an_instance", {kA, kB}, {kA}, "b", kB},
        ChoiceCase{"full_setting", {kA, kB}, {kB}, kA, kA},
        ChoiceCase{"setting_names_no_player_here", {kA, kB}, {kA}, "vlc", std::nullopt},
        ChoiceCase{
            "setting_is_not_a_prefix_of_names", {kA}, {}, "org.mpris.MediaPlayer2.", std::nullopt},
        ChoiceCase{"no_players",
                   {":1.1", "org.freedesktop.DBus", "org.mpris.MediaPlayer2."},
                   {},
                   "",
                   std::nullopt}),
    [](const auto& info) { return info.param.name; });

// A volume read from the player, the step asked for, and the volume to write back.
struct VolumeCase {
  double current;
  double step;
  std::optional<double> result;  // none: the player is left as it is
};

void PrintTo(const VolumeCase& volume_case, std::ostream* os) {
  *os << volume_case.current << " by " << volume_case.step;
}

class SteppedVolumeTest : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(SteppedVolumeTest, StaysWithinRange) {
  const std::optional<double> stepped =
      media_tool::SteppedVolume(GetParam().current, GetParam().step);
  // No result and a result equal to the current volume are different answers: the first means that
  // nothing is written at all.
  ASSERT_EQ(stepped.has_value(), GetParam().result.has_value());
  if (stepped) {
    // Sums such as 0.1 + 0.05 do not land exactly on the double nearest 0.15, so an exact
    // comparison would fail on rounding alone.
    EXPECT_DOUBLE_EQ(*stepped, *GetParam().result);
  }
}

// Comparisons with NaN are false, so limiting a volume to a range by comparing it with 0 and 1 can
// let NaN through; it needs a check of its own.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Nothing outside 0 to 1.0 is ever written: a step up leaves a player at or above full volume
// alone, a step down from above it lands at full volume, and no step is worked out from a
// volume that is no number.
INSTANTIATE_TEST_SUITE_P(
    Steps, SteppedVolumeTest,
    ::testing::Values(VolumeCase{0.5, 0.05, 0.55}, VolumeCase{0.5, -0.05, 0.45},
                      VolumeCase{0.1, 0.05, 0.15}, VolumeCase{0.98, 0.05, 1.0},
                      VolumeCase{0.02, -0.05, 0.0}, VolumeCase{1.0, 0.05, std::nullopt},
                      VolumeCase{1.5, 0.05, std::nullopt}, VolumeCase{1.5, -0.05, 1.0},
                      VolumeCase{-0.5, 0.05, 0.0}, VolumeCase{-0.5, -0.05, 0.0},
                      VolumeCase{kNaN, 0.05, std::nullopt}, VolumeCase{kNaN, -0.05, std::nullopt},
                      VolumeCase{kInfinity, -0.05, std::nullopt},
                      VolumeCase{-kInfinity, 0.05, std::nullopt}),
    [](const auto& info) { return "step" + std::to_string(info.index); });

// Being a volume is a matter of being finite, not of lying within 0 to 1.0: a player may report
// 1.5, and a step down or a mute still has to work from it.
TEST(VolumeTest, OnlyNumbersAreVolumes) {
  EXPECT_TRUE(media_tool::IsVolume(0.0));
  EXPECT_TRUE(media_tool::IsVolume(1.5));
  EXPECT_FALSE(media_tool::IsVolume(kNaN));
  EXPECT_FALSE(media_tool::IsVolume(kInfinity));
  EXPECT_FALSE(media_tool::IsVolume(-kInfinity));
}

// Mute works out two things from the current volume and the one kept earlier: what to write to the
// player and what to keep for next time. The caller has to store the kept part and hand it back,
// as is done here with silenced.kept.
TEST(MuteTest, SilencesAndKeepsThenGivesItBack) {
  const media_tool::MuteStep silenced = media_tool::Mute(0.7, std::nullopt);
  EXPECT_EQ(silenced.volume, 0.0);
  EXPECT_EQ(silenced.kept, 0.7);
  const media_tool::MuteStep restored = media_tool::Mute(0.0, silenced.kept);
  EXPECT_EQ(restored.volume, 0.7);
  // Giving the volume back uses up what was kept, so the next mute starts afresh.
  EXPECT_EQ(restored.kept, std::nullopt);
  // Silenced some other way: full volume. Raised again since a mute: that volume is kept.
  EXPECT_EQ(media_tool::Mute(0.0, std::nullopt).volume, 1.0);
  // The player is at 0.3 and so not silent, which makes this a new mute: the 0.7 from before is
  // stale and is replaced.
  EXPECT_EQ(media_tool::Mute(0.3, 0.7).kept, 0.3);
}

TEST(MuteTest, NeverGivesBackMoreThanFullVolume) {
  // The limit applies on the way in as well as out: 1.5 is kept as 1.0, and a kept 4.0 is given
  // back as 1.0.
  EXPECT_EQ(media_tool::Mute(1.5, std::nullopt).kept, 1.0);
  EXPECT_EQ(media_tool::Mute(0.0, 4.0).volume, 1.0);
  // A kept value that is no number counts as none, which leads to full volume.
  EXPECT_EQ(media_tool::Mute(0.0, kNaN).volume, 1.0);
  // A volume below zero counts as silence, so this is an unmute and brings back 0.4 rather than
  // keeping -0.2.
  EXPECT_EQ(media_tool::Mute(-0.2, 0.4).volume, 0.4);
}

namespace fs = std::filesystem;

// The folders follow from where the program lies. Under home/config/bin, settings and state share
// the settings folder beside it, with no need of the environment; anywhere else they come from the
// environment variables.
TEST(ToolFilesTest, InABootDirectoryTheToolUsesItsSettings) {
  const auto no_environment = [](const char*) -> const char* { return nullptr; };
  const media_tool::ToolFolders in_boot =
      media_tool::FoldersFor("/srv/b/home/config/bin/clr", no_environment);
  EXPECT_EQ(in_boot.settings, fs::path("/srv/b/home/config/settings"));
  EXPECT_EQ(in_boot.state, fs::path("/srv/b/home/config/settings"));

  // The lookup has the shape of getenv, with null for a variable that is not set, so the test
  // leaves the process's real environment alone.
  const auto environment = [](const char* name) -> const char* {
    if (std::string_view(name) == "HOME") return "/home/u";
    if (std::string_view(name) == "XDG_CONFIG_HOME") return "/cfg";
    // The XDG rules have a relative path ignored, so the state folder falls back to .local/state
    // under HOME.
    if (std::string_view(name) == "XDG_STATE_HOME") return "relative/is/ignored";
    return nullptr;
  };
  const media_tool::ToolFolders elsewhere = media_tool::FoldersFor("/usr/bin/clr", environment);
  EXPECT_EQ(elsewhere.settings, fs::path("/cfg/scrollwick"));
  EXPECT_EQ(elsewhere.state, fs::path("/home/u/.local/state/scrollwick"));
  // Without a variable to go by there is no folder. That is an ordinary result, which
  // PlayerSetting accepts and answers with an empty setting.
  EXPECT_EQ(media_tool::FoldersFor("/usr/bin/clr", no_environment).settings, std::nullopt);
}

TEST(ToolFilesTest, TheVariableWinsOverTheFileAndBlanksMeanNoSetting) {
  host_testing::TempDir settings;
  // The setting is the first line that is not blank, trimmed: the empty line is skipped, "  vlc "
  // becomes "vlc", and "other" is not looked at.
  host_testing::WriteFile(settings / "spctrl", "\n  vlc \n other\n");
  EXPECT_EQ(media_tool::PlayerSetting(Tool::kSpctrl, nullptr, settings.path()), "vlc");
  EXPECT_EQ(media_tool::PlayerSetting(Tool::kSpctrl, " mpv ", settings.path()), "mpv");
  // A variable of blanks counts as not set, so the file decides.
  EXPECT_EQ(media_tool::PlayerSetting(Tool::kSpctrl, " ", settings.path()), "vlc");
  EXPECT_EQ(media_tool::PlayerSetting(Tool::kClr, nullptr, settings.path()), "")
      << "clr has a file of its own";
  EXPECT_EQ(media_tool::PlayerSetting(Tool::kClr, nullptr, std::nullopt), "");
}

TEST(ToolFilesTest, KeptVolumesSurviveARoundTripAndBadLinesAreDropped) {
  host_testing::TempDir state;
  // Does not exist yet: reading from it gives no volumes rather than a failure, and the write has
  // to create the whole chain of folders.
  const fs::path folder = state / "made/by/the/write";
  EXPECT_TRUE(media_tool::ReadKeptVolumes(folder).empty());
  // 0.1 + 0.2 is not the double nearest 0.3 and needs 17 significant digits to come back the same.
  // The comparison after the round trip is exact, so a file written with fewer digits would fail
  // it.
  const media_tool::KeptVolumes volumes = {{"org.mpris.MediaPlayer2.a", 0.1 + 0.2},
                                           {"org.mpris.MediaPlayer2.b", 1.0}};
  ASSERT_TRUE(media_tool::WriteKeptVolumes(folder, volumes));
  EXPECT_EQ(media_tool::ReadKeptVolumes(folder), volumes);
  // Replaces the file just written. The line for a is good; the others lack a volume, have one
  // that is not above zero, or have one that is no number. Each bad line is dropped by itself and
  // does not spoil the rest. A kept 0 is of no use, since giving it back would leave the player
  // silent.
  host_testing::WriteFile(folder / "spctrl_muted", "a 0.5\nbroken\nb -1\nc 0\nd x\n");
  EXPECT_EQ(media_tool::ReadKeptVolumes(folder), (media_tool::KeptVolumes{{"a", 0.5}}));
}

}  // namespace
