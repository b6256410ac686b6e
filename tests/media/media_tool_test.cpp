// The tools run by hand: their exit status and their one line on standard error.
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

}  // namespace
}  // namespace media_testing
