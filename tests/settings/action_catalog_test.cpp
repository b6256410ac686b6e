// The action list the application offers: every action of the add-on once, in the groups a person
// looks for, and a text field exactly where the action takes a text.
#include "action_catalog.h"

#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "intelliDriver/action_codes.h"
#include "settings_check.h"

namespace settings_model {
namespace {

using ::testing::ElementsAre;

// Counts how often each code turns up across the groups, and holds the group names to their order
// on screen.
TEST(ActionCatalogTest, ListsEveryActionOnceInItsGroup) {
  std::map<int32, int> listed;
  std::vector<std::string> names;
  for (const ActionGroup& group : ActionGroups()) {
    names.emplace_back(group.name);
    for (int32 code : group.codes) ++listed[code];
  }
  EXPECT_THAT(names,
              ElementsAre("Mouse buttons", "Clipboard", "Keys", "Typed text", "Command", "Launch",
                          "Workspaces", "Minimise", "Browser", "Media", "Nothing"));
  // The range runs past both ends of the codes, so a code the checker does not know must be absent
  // as well. A code listed in two groups counts 2 and fails against 1.
  for (int32 code = -5; code < 60; ++code) {
    EXPECT_EQ(listed.count(code) ? listed[code] : 0, settings_check::IsKnownCode(code) ? 1 : 0)
        << "code " << code;
  }
}

// Looks groups up by name. A name that is missing gives an empty list here, which fails the
// expectation below instead of throwing.
TEST(ActionCatalogTest, GroupsHoldTheirActions) {
  std::map<std::string, std::vector<int32>> groups;
  for (const ActionGroup& group : ActionGroups()) groups[std::string(group.name)] = group.codes;
  EXPECT_THAT(groups["Mouse buttons"], ElementsAre(0, 1, 2));
  EXPECT_THAT(groups["Typed text"], ElementsAre(ACTION_TYPE_TEXT));
  EXPECT_THAT(groups["Command"], ElementsAre(ACTION_RUN_COMMAND));
  EXPECT_THAT(groups["Launch"], ElementsAre(ACTION_LAUNCH));
  EXPECT_THAT(groups["Nothing"], ElementsAre(ACTION_NONE));
  EXPECT_EQ(groups["Media"].size(), 14u);
}

// Three answers must agree for each code, known or not: the kind of text, whether an argument is
// taken, and whether the field has a label.
TEST(ActionCatalogTest, ATextFieldExactlyForTheActionsThatTakeOne) {
  for (int32 code = -5; code < 60; ++code) {
    const TextKind kind = TextKindOf(code);
    EXPECT_EQ(kind != TextKind::kNone, TakesArgument(code)) << code;
    EXPECT_EQ(TextFieldLabel(kind).empty(), kind == TextKind::kNone) << code;
  }
  EXPECT_EQ(TextKindOf(ACTION_LAUNCH), TextKind::kFile);
  EXPECT_EQ(TextKindOf(ACTION_RUN_COMMAND), TextKind::kCommand);
  EXPECT_EQ(TextKindOf(ACTION_TYPE_TEXT), TextKind::kTyped);
}

// A code that is no action, such as 3, still gets words that name it, so a file holding one can be
// shown.
TEST(ActionCatalogTest, LabelsAreTheCheckersWords) {
  EXPECT_EQ(ActionLabel(13), "Type the text");
  EXPECT_EQ(ActionLabel(22), "Browser back");
  EXPECT_EQ(ActionLabel(39), "\"spctrl\" player mute");
  EXPECT_EQ(ActionLabel(3), "Nothing (code 3 is no action)");
}

}  // namespace
}  // namespace settings_model
