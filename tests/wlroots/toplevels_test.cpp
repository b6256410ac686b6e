// The wlroots desktop's toplevel list alone: teams by app id, the applications' order and
// signatures, the active one, and the windows most recently activated first.
#include "Toplevels.h"

#include <gtest/gtest.h>

#include "platform/desktop/WindowClasses.h"

namespace wlroots_testing {
namespace {

using platform::desktop::kBrowserSignature;
using platform::wlroots::Toplevel;
using platform::wlroots::Toplevels;

Toplevel Window(int32 token, std::string app_id, bool activated = false) {
  return {token, std::move(app_id), "title " + std::to_string(token), {.activated = activated}};
}

std::vector<team_id> Teams(const Toplevels& toplevels) {
  std::vector<team_id> teams;
  for (const auto& app : toplevels.Apps()) teams.push_back(app.team);
  return teams;
}

TEST(Toplevels, AnAppIdIsATeamForTheRunListedByItsFirstWindow) {
  Toplevels toplevels({"web"});
  toplevels.Update(Window(1, "editor"));
  toplevels.Update(Window(2, "web"));
  toplevels.Update(Window(3, "editor"));
  EXPECT_EQ(Teams(toplevels), (std::vector<team_id>{1, 2}));
  // The editor's first window goes; its second, after the browser's, now places it.
  toplevels.Remove(1);
  EXPECT_EQ(Teams(toplevels), (std::vector<team_id>{2, 1}));
  toplevels.Remove(3);
  toplevels.Update(Window(4, "shell"));
  toplevels.Update(Window(5, "editor"));
  EXPECT_EQ(Teams(toplevels), (std::vector<team_id>{2, 3, 1}));
  // A lost compositor takes every window, not the teams given out.
  toplevels.Clear();
  EXPECT_TRUE(toplevels.Apps().empty());
  toplevels.Update(Window(6, "web"));
  EXPECT_EQ(Teams(toplevels), std::vector<team_id>{2});
}

TEST(Toplevels, SignaturesFollowTheAppIdAndTheFirstBrowserAlone) {
  struct Case {
    std::vector<std::string> browsers;
    std::vector<std::string> signatures;
  };
  const Case cases[] = {
      {{"Web"},
       {"application/x-vnd.x11-editor", kBrowserSignature, "application/x-vnd.x11-other-web"}},
      // No list: the default browsers, by which neither id is one.
      {{},
       {"application/x-vnd.x11-editor", "application/x-vnd.x11-web",
        "application/x-vnd.x11-other-web"}},
      {{"other web", "web"},
       {"application/x-vnd.x11-editor", kBrowserSignature, "application/x-vnd.x11-other-web"}},
  };
  for (const Case& test : cases) {
    Toplevels toplevels(test.browsers);
    toplevels.Update(Window(1, "editor"));
    toplevels.Update(Window(2, "web"));
    toplevels.Update(Window(3, "other web"));
    toplevels.Update(Window(4, "web"));
    std::vector<std::string> signatures;
    for (const auto& app : toplevels.Apps()) signatures.push_back(app.signature);
    EXPECT_EQ(signatures, test.signatures) << test.browsers.size();
  }
}

TEST(Toplevels, TheActiveAppAndTheWindowsMostRecentlyActivatedFirst) {
  Toplevels toplevels({});
  toplevels.Update(Window(1, "web"));
  toplevels.Update(Window(2, "web"));
  toplevels.Update(Window(3, "web"));
  toplevels.Update(Window(4, "editor", true));
  EXPECT_EQ(toplevels.ActiveApp()->team, 2);
  // Never activated: in the order they appeared.
  EXPECT_EQ(toplevels.RecentFirst(1), (std::vector<int32>{1, 2, 3}));

  struct Step {
    int32 activated;
    std::vector<int32> order;
  };
  const Step steps[] = {{2, {2, 1, 3}}, {3, {3, 2, 1}}, {2, {2, 3, 1}}, {1, {1, 2, 3}}};
  int32 active = 4;
  for (const Step& step : steps) {
    Toplevel was = *toplevels.Find(active);
    was.state.activated = false;
    toplevels.Update(was);
    toplevels.Update(Window(step.activated, "web", true));
    active = step.activated;
    EXPECT_EQ(toplevels.RecentFirst(1), step.order) << step.activated;
    EXPECT_EQ(toplevels.ActiveApp()->team, 1);
  }
  // A title change of the active window is no new activation.
  Toplevel retitled = *toplevels.Find(2);
  retitled.title = "renamed";
  toplevels.Update(retitled);
  EXPECT_EQ(toplevels.RecentFirst(1), (std::vector<int32>{1, 2, 3}));
  EXPECT_EQ(toplevels.OfTeam(1)[1].title, "renamed");
  toplevels.Remove(1);
  EXPECT_FALSE(toplevels.ActiveApp().has_value());
  EXPECT_EQ(toplevels.RecentFirst(1), (std::vector<int32>{2, 3}));
  EXPECT_EQ(toplevels.RecentFirst(2), std::vector<int32>{4});
  EXPECT_FALSE(toplevels.TeamOf(1).has_value());
}

}  // namespace
}  // namespace wlroots_testing
