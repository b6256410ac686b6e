// Workspaces, minimise requests and the window server's records of the simulated desktop.
#include <cstdlib>
#include <memory>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/desktop/WindowServer.h"
#include "platform/desktop/Workspaces.h"
#include "support/DesktopTest.h"

namespace {

using ::testing::ElementsAre;

// Drives workspaces, minimise requests and window records through the kit's free functions, with
// desktop() setting the scene and DesktopEffects() giving the requests as they were reported.
// Window checks take two steps: a team number yields tokens, and a token yields a window_info.
// Both calls hand the caller a block to be released with free, so the tests hold them in a
// unique_ptr with this deleter; the default one would use delete.
struct FreeDeleter {
  void operator()(void* block) const { std::free(block); }
};

class WindowsTest : public testing_support::DesktopTest {
 protected:
  // Copies the tokens into a vector before the block is released. A null list must come with a
  // count of 0, and the -1 start shows that the call wrote it.
  std::vector<int32> Tokens(team_id team) {
    int32 count = -1;
    std::unique_ptr<int32, FreeDeleter> list(get_token_list(team, &count));
    if (list == nullptr) {
      EXPECT_EQ(count, 0);
      return {};
    }
    return std::vector<int32>(list.get(), list.get() + count);
  }
};

TEST_F(WindowsTest, ActivatingShowsAWorkspaceInRangeAndReportsEveryIndex) {
  EXPECT_EQ(current_workspace(), 0);
  // Four workspaces with number 2 showing, so 0 to 3 can be activated.
  desktop().SetWorkspaces(4, 2);
  EXPECT_EQ(current_workspace(), 2);

  activate_workspace(3);
  EXPECT_EQ(current_workspace(), 3);
  // 4 is one past the last workspace: the current one stays, but the request still appears among
  // the effects below.
  activate_workspace(4);
  EXPECT_EQ(current_workspace(), 3);
  activate_workspace(-1);
  EXPECT_EQ(current_workspace(), 3);
  activate_workspace(0);
  EXPECT_EQ(current_workspace(), 0);
  EXPECT_THAT(DesktopEffects(),
              ElementsAre("workspace 3", "workspace 4", "workspace -1", "workspace 0"));
}

TEST_F(WindowsTest, WorkspaceSetupIsBroughtIntoRange) {
  desktop().SetWorkspaces(0, 5);
  EXPECT_EQ(current_workspace(), 0);
  // An index too high becomes the last workspace, so 7 of 3 gives 2; a negative one becomes 0.
  desktop().SetWorkspaces(3, 7);
  EXPECT_EQ(current_workspace(), 2);
  desktop().SetWorkspaces(3, -2);
  EXPECT_EQ(current_workspace(), 0);
}

TEST_F(WindowsTest, MinimiseRequestsAreReportedAsGiven) {
  desktop().AddApp(7, "application/x-vnd.Seven");
  EXPECT_EQ(do_minimize_team(BRect(0, 0, 0, 0), 7, false), B_OK);
  // Team 8 was never added, so the call fails, yet its request is reported all the same. A default
  // BRect is (0,0,-1,-1), which sets it apart from the explicit zero frame above.
  EXPECT_EQ(do_minimize_team(BRect(), 8, true), B_BAD_TEAM_ID);
  EXPECT_THAT(DesktopEffects(),
              ElementsAre("minimize  team=7 frame=(0.0,0.0,0.0,0.0) zoom=false",
                          "minimize  team=8 frame=(0.0,0.0,-1.0,-1.0) zoom=true"));
}

TEST_F(WindowsTest, TokenListHoldsTheTeamsWindowsInTheServersOrder) {
  desktop().AddApp(1, "application/x-vnd.One");
  desktop().AddApp(2, "application/x-vnd.Two");
  desktop().AddServerWindow(1, "first", 0, 0, 1, 1);
  // Another team's window sits between the two of team 1, so the list must filter by team and
  // still keep the order.
  desktop().AddServerWindow(2, "other", 0, 0, 1, 1);
  desktop().AddServerWindow(1, "second", 0, 0, 1, 1);

  const std::vector<int32> tokens = Tokens(1);
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(Tokens(2).size(), 1u);
  EXPECT_TRUE(Tokens(3).empty());

  std::unique_ptr<window_info, FreeDeleter> first(get_window_info(tokens[0]));
  std::unique_ptr<window_info, FreeDeleter> second(get_window_info(tokens[1]));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(first->name, "first");
  EXPECT_STREQ(second->name, "second");
  EXPECT_EQ(first->team, 1);
}

TEST_F(WindowsTest, WindowInfoCarriesNameAndFrame) {
  desktop().AddApp(1, "application/x-vnd.One");
  // The bottom lies above the top and the left is negative; the record returns the four numbers as
  // given, without reordering them.
  desktop().AddServerWindow(1, "Welcome to the page", -5, 20, 805, -605);
  const std::vector<int32> tokens = Tokens(1);
  ASSERT_EQ(tokens.size(), 1u);
  std::unique_ptr<window_info, FreeDeleter> info(get_window_info(tokens[0]));
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->server_token, tokens[0]);
  EXPECT_STREQ(info->name, "Welcome to the page");
  EXPECT_EQ(info->window_left, -5);
  EXPECT_EQ(info->window_top, 20);
  EXPECT_EQ(info->window_right, 805);
  EXPECT_EQ(info->window_bottom, -605);

  EXPECT_EQ(get_window_info(tokens[0] + 1000), nullptr);
  // Quitting the application takes its windows along, so a token that worked a moment ago now
  // gives null.
  desktop().QuitApp(1);
  EXPECT_EQ(get_window_info(tokens[0]), nullptr);
}

}  // namespace
