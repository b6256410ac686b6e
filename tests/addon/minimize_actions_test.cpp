// Minimising the active application or all of them: the Deskbar, matched by its exact signature,
// is always left alone, and every request carries (0, 0, 0, 0) and false.
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/DesktopTest.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr const char* kDeskbar = "application/x-vnd.Be-TSKB";

std::string Minimized(team_id team) {
  return "minimize  team=" + std::to_string(team) + " frame=(0.0,0.0,0.0,0.0) zoom=false";
}

struct ActiveCase {
  const char* name;
  std::optional<team_id> active;
  std::vector<std::string> effects;
};

class MinimizeAppTest : public testing_support::ButtonDeviceTest,
                        public ::testing::WithParamInterface<ActiveCase> {};

TEST_P(MinimizeAppTest, MinimisesTheActiveApplicationUnlessItIsTheDeskbar) {
  desktop().AddApp(1, kDeskbar);
  desktop().AddApp(2, "application/x-vnd.Editor");
  desktop().AddApp(3, "application/x-vnd.Be-TSKB-like");
  desktop().SetActiveApp(GetParam().active);
  Assign(4, 18);
  Press(4);
  EXPECT_THAT(DesktopEffects(), ElementsAreArray(GetParam().effects));
}

INSTANTIATE_TEST_SUITE_P(
    Active, MinimizeAppTest,
    ::testing::Values(ActiveCase{"deskbar", 1, {}}, ActiveCase{"another_app", 2, {Minimized(2)}},
                      ActiveCase{"a_signature_longer_than_the_deskbars", 3, {Minimized(3)}},
                      ActiveCase{"none", std::nullopt, {}}, ActiveCase{"one_that_ended", 9, {}}),
    [](const auto& info) { return std::string(info.param.name); });

class MinimizeAllTest : public testing_support::ButtonDeviceTest {
 protected:
  void PressMinimizeAll() {
    Assign(0, 19);
    Press(0);
  }
};

TEST_F(MinimizeAllTest, SkipsOnlyTheExactDeskbarSignature) {
  desktop().AddApp(10, "application/x-vnd.Editor");
  desktop().AddApp(11, kDeskbar);
  desktop().AddApp(12, "application/x-vnd.be-tskb");
  desktop().AddApp(13, "application/x-vnd.Be-TSKB2");
  desktop().AddApp(14, "application/x-vnd.Be-TSK");
  desktop().AddApp(15, " application/x-vnd.Be-TSKB");
  desktop().AddApp(16, "APPLICATION/X-VND.BE-TSKB");
  PressMinimizeAll();
  EXPECT_THAT(DesktopEffects(), ElementsAre(Minimized(10), Minimized(12), Minimized(13),
                                            Minimized(14), Minimized(15), Minimized(16)));
}

TEST_F(MinimizeAllTest, FollowsTheRostersOrder) {
  desktop().AddApp(30, "application/x-vnd.C");
  desktop().AddApp(10, "application/x-vnd.A");
  desktop().AddApp(20, "application/x-vnd.B");
  PressMinimizeAll();
  EXPECT_THAT(DesktopEffects(), ElementsAre(Minimized(30), Minimized(10), Minimized(20)));
}

TEST_F(MinimizeAllTest, SkipsAnApplicationThatEndedAfterTheListWasMade) {
  desktop().AddApp(1, "application/x-vnd.A");
  desktop().AddApp(2, "application/x-vnd.B");
  desktop().AddApp(3, "application/x-vnd.C");
  desktop().QuitAfterListing(2);
  PressMinimizeAll();
  EXPECT_THAT(DesktopEffects(), ElementsAre(Minimized(1), Minimized(3)));
}

TEST_F(MinimizeAllTest, MoreApplicationsThanTheListsFirstRoom) {
  std::vector<std::string> expected;
  for (team_id team = 100; team < 130; ++team) {
    desktop().AddApp(team, "application/x-vnd.App" + std::to_string(team));
    expected.push_back(Minimized(team));
  }
  PressMinimizeAll();
  EXPECT_THAT(DesktopEffects(), ElementsAreArray(expected));
}

TEST_F(MinimizeAllTest, NothingRunsNothingIsMinimised) {
  PressMinimizeAll();
  desktop().AddApp(1, kDeskbar);
  Press(0);
  EXPECT_THAT(DesktopEffects(), IsEmpty());
}

}  // namespace
