// The simulated application roster: running applications in list order, the active one, lookups
// by team and by signature, and an application that ends right after it was listed.
#include <cstdint>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/desktop/List.h"
#include "platform/desktop/Roster.h"
#include "platform/desktop/WindowServer.h"
#include "support/DesktopTest.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Puts applications into the simulated desktop through desktop() and reads them back through
// be_roster, the side an application would use. ListedTeams turns the roster's list into plain
// team numbers, so a test can match contents and order in one step. The desktop keeps its state
// between calls, so the order of steps within a test matters, most of all where a listing itself
// makes an application end. The List test stands apart and exercises the container alone, without
// the fixture.
class RosterTest : public testing_support::DesktopTest {
 protected:
  std::vector<team_id> ListedTeams() {
    BList list(2);
    be_roster->GetAppList(&list);
    std::vector<team_id> teams;
    for (int32 i = 0; i < list.CountItems(); ++i) {
      // The list carries team numbers in its pointer slots, not addresses, so an item is converted
      // back through intptr_t and must not be dereferenced or freed.
      teams.push_back(static_cast<team_id>(reinterpret_cast<intptr_t>(list.ItemAt(i))));
    }
    return teams;
  }
};

TEST(List, HoldsItemsInOrderAndGrowsPastItsRoom) {
  BList list(1);
  EXPECT_TRUE(list.IsEmpty());
  int a = 0, b = 0, c = 0;
  list.AddItem(&a);
  list.AddItem(&b);
  list.AddItem(&c);
  EXPECT_EQ(list.CountItems(), 3);
  EXPECT_EQ(list.ItemAt(0), &a);
  EXPECT_EQ(list.ItemAt(2), &c);
  // With three items the valid indexes are 0 to 2. One past the end and a negative index both give
  // null instead of reading outside the list.
  EXPECT_EQ(list.ItemAt(3), nullptr);
  EXPECT_EQ(list.ItemAt(-1), nullptr);
  list.MakeEmpty();
  EXPECT_EQ(list.CountItems(), 0);
}

TEST_F(RosterTest, ListsRunningApplicationsInTheOrderTheyStarted) {
  EXPECT_THAT(ListedTeams(), IsEmpty());
  desktop().AddApp(30, "application/x-vnd.A");
  desktop().AddApp(10, "application/x-vnd.B");
  desktop().AddApp(20, "application/x-vnd.C");
  // The team numbers are deliberately out of numeric order: a roster sorted by team would give 10,
  // 20, 30 here.
  EXPECT_THAT(ListedTeams(), ElementsAre(30, 10, 20));

  // A team added again keeps its place and takes the new signature.
  desktop().AddApp(10, "application/x-vnd.B2");
  EXPECT_THAT(ListedTeams(), ElementsAre(30, 10, 20));
  app_info info;
  ASSERT_EQ(be_roster->GetRunningAppInfo(10, &info), B_OK);
  EXPECT_STREQ(info.signature, "application/x-vnd.B2");

  desktop().QuitApp(30);
  EXPECT_THAT(ListedTeams(), ElementsAre(10, 20));
}

TEST_F(RosterTest, RunningAppInfoGivesTeamAndSignature) {
  desktop().AddApp(7, "application/x-vnd.Seven");
  app_info info;
  ASSERT_EQ(be_roster->GetRunningAppInfo(7, &info), B_OK);
  EXPECT_EQ(info.team, 7);
  EXPECT_STREQ(info.signature, "application/x-vnd.Seven");

  // A fresh struct is needed because info still holds team 7 and could not show that a failed
  // lookup leaves -1 and an empty signature.
  app_info untouched;
  EXPECT_EQ(be_roster->GetRunningAppInfo(8, &untouched), B_BAD_TEAM_ID);
  EXPECT_EQ(untouched.team, -1);
  EXPECT_STREQ(untouched.signature, "");
  // Team 7 is running, so the error comes from the null pointer and not from the lookup.
  EXPECT_EQ(be_roster->GetRunningAppInfo(7, nullptr), B_BAD_VALUE);
}

TEST_F(RosterTest, ActiveApplicationIsOnlyOneThatRuns) {
  app_info info;
  EXPECT_NE(be_roster->GetActiveAppInfo(&info), B_OK);

  desktop().AddApp(4, "application/x-vnd.Four");
  desktop().AddApp(5, "application/x-vnd.Five");
  desktop().SetActiveApp(5);
  ASSERT_EQ(be_roster->GetActiveAppInfo(&info), B_OK);
  EXPECT_EQ(info.team, 5);
  EXPECT_STREQ(info.signature, "application/x-vnd.Five");

  // Team 99 was never added. Naming it displaces team 5, which still runs but is no longer
  // reported as active.
  desktop().SetActiveApp(99);
  EXPECT_NE(be_roster->GetActiveAppInfo(&info), B_OK);

  desktop().SetActiveApp(4);
  // Team 5 is still running at this point, yet it does not move up when the active application
  // quits.
  desktop().QuitApp(4);
  EXPECT_NE(be_roster->GetActiveAppInfo(&info), B_OK);
  // Starting again does not make it active again.
  desktop().AddApp(4, "application/x-vnd.Four");
  EXPECT_NE(be_roster->GetActiveAppInfo(&info), B_OK);

  desktop().SetActiveApp(std::nullopt);
  EXPECT_NE(be_roster->GetActiveAppInfo(&info), B_OK);
}

TEST_F(RosterTest, AppInfoBySignatureFindsTheFirstExactMatch) {
  // The first two entries are near misses placed ahead of the match: team 1 has one letter more
  // and team 2 differs only in case. A prefix or case-blind comparison would return one of them
  // instead of 3.
  desktop().AddApp(1, "application/x-vnd.Be-NPOSX");
  desktop().AddApp(2, "application/x-vnd.be-npos");
  desktop().AddApp(3, "application/x-vnd.Be-NPOS");
  desktop().AddApp(4, "application/x-vnd.Be-NPOS");
  app_info info;
  ASSERT_EQ(be_roster->GetAppInfo("application/x-vnd.Be-NPOS", &info), B_OK);
  EXPECT_EQ(info.team, 3);
  // The opposite prefix case: this text begins several of the signatures but equals none.
  EXPECT_NE(be_roster->GetAppInfo("application/x-vnd.Be", &info), B_OK);
  EXPECT_EQ(be_roster->GetAppInfo(nullptr, &info), B_BAD_VALUE);
}

TEST_F(RosterTest, ALongSignatureIsCutToFit) {
  const std::string signature = "application/" + std::string(400, 'x');
  desktop().AddApp(1, signature);
  app_info info;
  ASSERT_EQ(be_roster->GetRunningAppInfo(1, &info), B_OK);
  // The signature has 12 + 400 = 412 characters. The field keeps one place for the terminating
  // null, so B_MIME_TYPE_LENGTH - 1 characters remain.
  EXPECT_EQ(std::string(info.signature), signature.substr(0, B_MIME_TYPE_LENGTH - 1));
}

TEST_F(RosterTest, AnApplicationCanEndRightAfterItWasListed) {
  desktop().AddApp(1, "application/x-vnd.One");
  desktop().AddApp(2, "application/x-vnd.Two");
  desktop().AddServerWindow(2, "two", 0, 0, 10, 10);
  desktop().AddApp(3, "application/x-vnd.Three");
  // This only arranges the ending. Team 2 keeps running until the next listing has been handed
  // out.
  desktop().QuitAfterListing(2);

  app_info info;
  EXPECT_EQ(be_roster->GetRunningAppInfo(2, &info), B_OK) << "runs until listed";
  // This call still includes team 2 and is also what ends it, so the checks before and after it
  // cannot change places.
  EXPECT_THAT(ListedTeams(), ElementsAre(1, 2, 3));
  EXPECT_EQ(be_roster->GetRunningAppInfo(2, &info), B_BAD_TEAM_ID);
  EXPECT_EQ(be_roster->GetRunningAppInfo(3, &info), B_OK);
  EXPECT_THAT(ListedTeams(), ElementsAre(1, 3));
  // Starting at -1 shows that the call itself writes the 0. The window added for team 2 has gone
  // with the team.
  int32 count = -1;
  EXPECT_EQ(get_token_list(2, &count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(RosterTest, ResetEmptiesTheRoster) {
  desktop().AddApp(1, "application/x-vnd.One");
  desktop().SetActiveApp(1);
  desktop().Reset();
  app_info info;
  EXPECT_THAT(ListedTeams(), IsEmpty());
  EXPECT_NE(be_roster->GetActiveAppInfo(&info), B_OK);
}

}  // namespace
