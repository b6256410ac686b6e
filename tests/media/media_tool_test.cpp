// The tools run by hand: their exit status and their one line on standard error.
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FakePlayer.h"
#include "PrivateBus.h"
#include "child_process.h"
#include "host_test_support.h"

namespace media_testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The build passes the paths of the tools in as macros, so the tests run the programs just built.
const std::string kClr = CLR_PATH;
const std::string kSpctrl = SPCTRL_PATH;

// Clears both player variables first, so one set in the tester's shell cannot steer the choice;
// the test's own entries follow. The tool gets empty standard input.
host_testing::ChildResult RunTool(const std::vector<std::string>& arguments,
                                  const std::vector<std::string>& environment) {
  std::vector<std::string> all = {"CLR_PLAYER=", "SPCTRL_PLAYER="};
  all.insert(all.end(), environment.begin(), environment.end());
  return host_testing::RunChild(arguments, "", all);
}

class MediaToolTest : public ::testing::Test {
 protected:
  PrivateBus bus;
};

TEST_F(MediaToolTest, WordsThatAreNotACommandAreAUsageErrorAndReachNoPlayer) {
  FakePlayer player(bus.Address(), "org.mpris.MediaPlayer2.fake");
  const std::vector<std::vector<std::string>> lines = {{kClr},
                                                       {kClr, "mute"},
                                                       {kClr, "ivolume", "many"},
                                                       {kSpctrl, "pause"},
                                                       {kSpctrl, "next", "x"}};
  // The first word is the tool itself, and the line holding nothing else checks that a missing
  // command is refused as well.
  for (const std::vector<std::string>& line : lines) {
    const host_testing::ChildResult result = RunTool(line, {bus.Variable()});
    // Status 2 is for a wrong command line; a correct one that cannot be carried out ends with 1,
    // as in the tests below.
    EXPECT_EQ(result.exit_status, 2) << line.back();
    const std::string tool = std::filesystem::path(line[0]).filename().string();
    // ElementsAre with one matcher demands exactly one line, so a usage text of several lines
    // would fail.
    EXPECT_THAT(host_testing::Lines(result.err), ElementsAre(StartsWith(tool + ": usage: ")));
  }
  EXPECT_THAT(player.Events(), IsEmpty());
}

// The bus is running but no player is on it, which is a different failure from having no bus.
TEST_F(MediaToolTest, NoPlayerIsAFailureWithOneLine) {
  const host_testing::ChildResult result = RunTool({kSpctrl, "next"}, {bus.Variable()});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, "spctrl: no MPRIS player on the session bus\n");
}

// Uses no fixture, so no daemon is started; the address names a socket in an empty directory,
// where connecting has to fail.
TEST(MediaToolWithoutBusTest, NoSessionBusIsAFailureWithOneLine) {
  host_testing::TempDir nothing;
  const host_testing::ChildResult result =
      RunTool({kClr, "play"}, {"DBUS_SESSION_BUS_ADDRESS=unix:path=" + (nothing / "bus").string()});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_THAT(host_testing::Lines(result.err),
              ElementsAre(StartsWith("clr: cannot reach the session bus: ")));
}

// Outside a boot directory the kept volume lives in $XDG_STATE_HOME/scrollwick.
TEST_F(MediaToolTest, MuteKeepsTheVolumeInTheStateFolder) {
  FakePlayer player(bus.Address(), "org.mpris.MediaPlayer2.fake", "Playing", 0.8);
  host_testing::TempDir state;
  const std::vector<std::string> environment = {bus.Variable(),
                                                "XDG_STATE_HOME=" + state.path().string()};
  // Each call is a process of its own, so the 0.8 can reach the second one only through the file
  // in the state folder.
  EXPECT_EQ(RunTool({kSpctrl, "mute"}, environment).exit_status, 0);
  EXPECT_TRUE(std::filesystem::exists(state / "scrollwick/spctrl_muted"));
  EXPECT_EQ(RunTool({kSpctrl, "mute"}, environment).exit_status, 0);
  // The second mute gives back 0.800 and not the full volume used when nothing was kept.
  EXPECT_THAT(player.Events(2), ElementsAre("Volume 0.000", "Volume 0.800"));
}

// Players that never answer hold up a command for the tools' bound at most, however many there
// are: a mouse's button, and the reader behind it, wait for the whole command.
TEST_F(MediaToolTest, PlayersThatNeverAnswerHoldACommandUpForTheBoundAtMost) {
  std::vector<std::unique_ptr<SilentPlayer>> silent;
  for (const char* name : {"a", "b", "c", "d"}) {
    silent.push_back(std::make_unique<SilentPlayer>(bus.Address(),
                                                    std::string("org.mpris.MediaPlayer2.") + name));
  }
  const auto started = std::chrono::steady_clock::now();
  const host_testing::ChildResult result = RunTool({kClr, "next"}, {bus.Variable()});
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, "clr: org.mpris.MediaPlayer2.a: Next failed: no answer within 3 s\n");
  // The bound, with room for starting the tool on a busy machine; one wait after another took
  // 15 s here.
  EXPECT_LT(took, std::chrono::milliseconds(4500));
}

// One player that never answers does not keep the one that plays from being chosen.
TEST_F(MediaToolTest, APlayerThatNeverAnswersIsTakenAsNotPlaying) {
  SilentPlayer silent(bus.Address(), "org.mpris.MediaPlayer2.a");
  FakePlayer stopped(bus.Address(), "org.mpris.MediaPlayer2.b", "Stopped");
  FakePlayer playing(bus.Address(), "org.mpris.MediaPlayer2.c", "Playing");
  const host_testing::ChildResult result = RunTool({kSpctrl, "next"}, {bus.Variable()});
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_THAT(playing.Events(1), ElementsAre("Next"));
  EXPECT_THAT(stopped.Events(), IsEmpty());
}

// A volume that is no number is never stepped, muted or written back.
TEST_F(MediaToolTest, AVolumeThatIsNoNumberIsLeftAlone) {
  for (const double volume :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    FakePlayer player(bus.Address(), "org.mpris.MediaPlayer2.odd", "Playing", volume);
    for (const char* command : {"vol+", "vol-", "mute"}) {
      const host_testing::ChildResult result = RunTool({kSpctrl, command}, {bus.Variable()});
      EXPECT_EQ(result.exit_status, 1) << command;
      EXPECT_THAT(result.err,
                  ::testing::HasSubstr("spctrl: org.mpris.MediaPlayer2.odd: Volume is " +
                                       std::string(std::isnan(volume) ? "nan" : "inf") +
                                       ", not a number from 0 to 1"));
    }
    EXPECT_THAT(player.Events(), IsEmpty());
  }
}

TEST_F(MediaToolTest, AVolumeOfAnotherTypeIsNamedAsSuch) {
  FakePlayer player(bus.Address(), "org.mpris.MediaPlayer2.odd", "Playing", 0.5,
                    FakePlayer::VolumeType::kString);
  const host_testing::ChildResult result = RunTool({kClr, "ivolume", "5"}, {bus.Variable()});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err,
            "clr: org.mpris.MediaPlayer2.odd: Volume is of type s, not d (a number from 0 to 1)\n");
  EXPECT_THAT(player.Events(), IsEmpty());
}

// A player above full volume is never raised and never given more than full volume.
TEST_F(MediaToolTest, NothingAboveFullVolumeIsWritten) {
  FakePlayer player(bus.Address(), "org.mpris.MediaPlayer2.loud", "Playing", 1.5);
  EXPECT_EQ(RunTool({kSpctrl, "vol+"}, {bus.Variable()}).exit_status, 0);
  EXPECT_EQ(RunTool({kSpctrl, "vol-"}, {bus.Variable()}).exit_status, 0);
  EXPECT_THAT(player.Events(1), ElementsAre("Volume 1.000"));
}

}  // namespace
}  // namespace media_testing
