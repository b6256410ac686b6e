// The fourteen media buttons through the host: each press runs its fixed line, the line finds the
// tool in the boot directory, and the tool reaches an MPRIS player on a private session bus.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FakePlayer.h"
#include "MediaHost.h"
#include "PrivateBus.h"
#include "host_test_support.h"

namespace media_testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The org.mpris.MediaPlayer2. prefix is what makes the tools take a bus name for a player, so a
// name without it would be passed over and the tools would report that there is no player.
constexpr const char* kPlayer = "org.mpris.MediaPlayer2.fake";

// One button code with both ends of its effect: the shell line expected in the host's trace and
// the single entry expected in the player's record. The volume entries follow from the starting
// volume: 0.5 with a step of 5 percent up is "Volume 0.550", and down is "Volume 0.450".
struct MediaCase {
  int code;
  const char* line;   // what the add-on runs
  const char* event;  // what the player sees; the player starts at volume 0.5
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of its
// type. Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const MediaCase& media_case, std::ostream* os) {
  *os << media_case.code << " " << media_case.line;
}

// GoogleTest builds a new fixture for each case, so each code gets a bus to itself and the same
// player name can be taken again. The bus also outlives a player declared in the test body,
// because locals go before the fixture does.
class MediaButtonTest : public ::testing::TestWithParam<MediaCase> {
 protected:
  PrivateBus bus;
};

TEST_P(MediaButtonTest, ReachesThePlayer) {
  // The player has to hold its name before the host runs, since the tool looks for players at the
  // moment the button is pressed.
  FakePlayer player(bus.Address(), kPlayer);
  const host_testing::ChildResult result =
      RunButton(bus.Address(), ButtonRun(std::to_string(GetParam().code) + "\n"));
  EXPECT_EQ(result.exit_status, 0) << result.err;
  // A tool's failure leaves the host's exit status at 0 and shows only as a line on standard
  // error, so this check is the one that catches it.
  EXPECT_EQ(result.err, "");
  EXPECT_THAT(host_testing::Lines(result.out),
              ::testing::Contains(SystemTraceLine(GetParam().line)));
  // Waits for the first entry, then demands that it is the sole one: a line that ran twice and was
  // recorded twice by then fails here.
  EXPECT_THAT(player.Events(1), ElementsAre(GetParam().event));
}

// The last argument names each case after its code, as in
// Codes/MediaButtonTest.ReachesThePlayer/code32. Test names must be unique, so a code can stand in
// the table once.
INSTANTIATE_TEST_SUITE_P(
    Codes, MediaButtonTest,
    ::testing::Values(MediaCase{27, "/boot/home/config/bin/clr next", "Next"},
                      MediaCase{28, "/boot/home/config/bin/clr prev", "Previous"},
                      MediaCase{29, "/boot/home/config/bin/clr stop", "Stop"},
                      MediaCase{30, "/boot/home/config/bin/clr play", "Play"},
                      MediaCase{31, "/boot/home/config/bin/clr pause", "Pause"},
                      MediaCase{32, "/boot/home/config/bin/clr ivolume 5", "Volume 0.550"},
                      MediaCase{33, "/boot/home/config/bin/clr dvolume 5", "Volume 0.450"},
                      MediaCase{35, "/boot/home/config/bin/spctrl next", "Next"},
                      MediaCase{36, "/boot/home/config/bin/spctrl prev", "Previous"},
                      MediaCase{37, "/boot/home/config/bin/spctrl stop", "Stop"},
                      MediaCase{38, "/boot/home/config/bin/spctrl play", "Play"},
                      MediaCase{39, "/boot/home/config/bin/spctrl mute", "Volume 0.000"},
                      MediaCase{40, "/boot/home/config/bin/spctrl vol+", "Volume 0.550"},
                      MediaCase{41, "/boot/home/config/bin/spctrl vol-", "Volume 0.450"}),
    [](const auto& info) { return "code" + std::to_string(info.param.code); });

class MediaPlayersTest : public ::testing::Test {
 protected:
  PrivateBus bus;
};

// Each press runs the tool anew, so the volume to give back has to outlast the first run. The
// start at 0.4 makes that visible: with nothing kept, the second mute would raise the player to
// full volume, 1.000, and not to 0.400.
TEST_F(MediaPlayersTest, MuteTwiceGivesTheVolumeBack) {
  FakePlayer player(bus.Address(), kPlayer, "Playing", 0.4);
  const host_testing::ChildResult result = RunButton(bus.Address(), ButtonRun("39\n").Presses(2));
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_THAT(player.Events(2), ElementsAre("Volume 0.000", "Volume 0.400"));
}

// Two players with their statuses, and whatever settings the tool is given to choose between them.
// The code picks the tool: 27 is "clr next" and 35 is "spctrl next", so either way the chosen
// player sees the same "Next".
struct ChoiceCase {
  const char* name;
  int code;
  const char* alpha_status;
  const char* beta_status;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> environment;
  // False means that alpha is to be chosen.
  bool beta_chosen;
};

void PrintTo(const ChoiceCase& choice_case, std::ostream* os) {
  *os << choice_case.name;
}

class PlayerChoiceTest : public ::testing::TestWithParam<ChoiceCase> {
 protected:
  PrivateBus bus;
};

TEST_P(PlayerChoiceTest, TheToolsSettingThenThePlayingOneThenTheFirst) {
  // Alpha comes first by name, which makes it the choice when nothing else decides. Beta carries
  // an instance suffix, so a setting of plain "beta" has to match a longer bus name.
  FakePlayer alpha(bus.Address(), "org.mpris.MediaPlayer2.alpha", GetParam().alpha_status);
  FakePlayer beta(bus.Address(), "org.mpris.MediaPlayer2.beta.instance7", GetParam().beta_status);
  const host_testing::ChildResult result =
      RunButton(bus.Address(), ButtonRun(std::to_string(GetParam().code) + "\n")
                                   .Files(GetParam().files)
                                   .Environment(GetParam().environment));
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  FakePlayer& chosen = GetParam().beta_chosen ? beta : alpha;
  FakePlayer& other = GetParam().beta_chosen ? alpha : beta;
  EXPECT_THAT(chosen.Events(1), ElementsAre("Next"));
  // With a count of 0 this does not wait, so it belongs after the host has ended and the chosen
  // player has its call; asked earlier, an empty record would prove nothing.
  EXPECT_THAT(other.Events(), IsEmpty());
}

// Platform paths, which the scenario writes below the boot directory. Each tool reads the file
// that bears its own name.
constexpr const char* kClrSetting = "/boot/home/config/settings/clr";
constexpr const char* kSpctrlSetting = "/boot/home/config/settings/spctrl";

// The cases are set up so that a rule applied in the wrong order mostly picks the other player. In
// each_tool_its_own_file, spctrl would go to alpha if it read clr's file, but it ignores that file
// and takes beta, the playing one. In variable_over_file, both the file and the playing status
// point to beta, and CLR_PLAYER still brings alpha.
INSTANTIATE_TEST_SUITE_P(
    Settings, PlayerChoiceTest,
    ::testing::Values(ChoiceCase{"playing_one", 27, "Stopped", "Playing", {}, {}, true},
                      ChoiceCase{"first_when_none_plays", 35, "Paused", "Stopped", {}, {}, false},
                      ChoiceCase{"setting_file_over_playing",
                                 27,
                                 "Playing",
                                 "Stopped",
                                 {{kClrSetting, "beta\n"}},
                                 {},
                                 true},
                      ChoiceCase{"each_tool_its_own_file",
                                 35,
                                 "Stopped",
                                 "Playing",
                                 {{kClrSetting, "alpha\n"}},
                                 {},
                                 true},
                      ChoiceCase{"full_name_in_file",
                                 35,
                                 "Playing",
                                 "Stopped",
                                 {{kSpctrlSetting, "org.mpris.MediaPlayer2.beta.instance7\n"}},
                                 {},
                                 true},
                      ChoiceCase{"variable_over_file",
                                 27,
                                 "Stopped",
                                 "Playing",
                                 {{kClrSetting, "beta\n"}},
                                 {"CLR_PLAYER=alpha"},
                                 false}),
    [](const auto& info) { return info.param.name; });

struct MissingCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;
  // The whole of standard error, newline included, so a second line of complaint fails the case.
  const char* error;
};

void PrintTo(const MissingCase& missing_case, std::ostream* os) {
  *os << missing_case.name;
}

class NoPlayerTest : public ::testing::TestWithParam<MissingCase> {
 protected:
  PrivateBus bus;
};

// The tool fails with one line; the add-on takes no notice and the host goes on.
TEST_P(NoPlayerTest, OneLineOnStandardErrorAndTheHostGoesOn) {
  // A FakePlayer can be neither copied nor moved, so the optional has to build it in place with
  // emplace.
  std::optional<FakePlayer> other;
  // A case with a settings file is about a name that is not found. It needs some other player on
  // the bus, or the tool would have no player at all to pass over.
  if (!GetParam().files.empty()) other.emplace(bus.Address(), "org.mpris.MediaPlayer2.other");
  const host_testing::ChildResult result =
      RunButton(bus.Address(), ButtonRun("27\n").Files(GetParam().files));
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, GetParam().error);
  // The trace reaches the thread's end, which shows that the host carried on after the tool had
  // failed.
  EXPECT_THAT(result.out, HasSubstr("thread    end"));
  if (other) {
    // A setting that matches nobody must not fall back to the player that is there.
    EXPECT_THAT(other->Events(), IsEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Buses, NoPlayerTest,
                         ::testing::Values(MissingCase{"none_on_the_bus",
                                                       {},
                                                       "clr: no MPRIS player on the session bus\n"},
                                           MissingCase{"none_of_that_name",
                                                       {{kClrSetting, "vlc"}},
                                                       "clr: no player vlc on the session bus\n"}),
                         [](const auto& info) { return info.param.name; });

// The mouse's reader waits for the tool, and a script run for the reader: with players that
// never answer, the tool still gives up within its bound, so the run goes on.
TEST(SilentPlayersTest, AButtonsRunGoesOnThoughNoPlayerAnswers) {
  PrivateBus bus;
  // With two players and no setting the tool has to choose, yet neither gives a status. Neither
  // counts as playing, so the first by name, a, is the one sent Next.
  SilentPlayer first(bus.Address(), "org.mpris.MediaPlayer2.a");
  SilentPlayer second(bus.Address(), "org.mpris.MediaPlayer2.b");
  const host_testing::ChildResult result = RunButton(bus.Address(), ButtonRun("27\n"));
  EXPECT_EQ(result.exit_status, 0) << result.err;
  // An exact match: the tool gives up after the one failed call and does not go on to try b.
  EXPECT_EQ(result.err, "clr: org.mpris.MediaPlayer2.a: Next failed: no answer within 3 s\n");
  EXPECT_THAT(result.out, HasSubstr("thread    end"));
}

}  // namespace
}  // namespace media_testing
