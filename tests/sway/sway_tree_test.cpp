// Reading sway's and i3's answers: the tree's views in focus order with their content areas, the
// workspaces in the desktop's order, and the commands that address them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/sway/SwayTree.h"

namespace platform::sway {
namespace {

using testing::ElementsAre;

// A root with one output whose workspace 1 holds a split of views 10 and 11 (11 focused last in
// it) beside view 12, and a floating view 13; the scratchpad holds view 20. The workspace's
// focus list puts the split first, the split's puts 11 first.
constexpr const char* kTree = R"({
  "id": 1, "type": "root", "focus": [3, 2],
  "nodes": [
    {"id": 2, "type": "output", "name": "__i3", "focus": [4], "nodes": [
      {"id": 4, "type": "workspace", "name": "__i3_scratch", "focus": [20], "nodes": [],
       "floating_nodes": [
         {"id": 20, "type": "floating_con", "pid": 300, "app_id": "notes", "name": "hidden",
          "shell": "xdg_shell", "rect": {"x": 0, "y": 0, "width": 10, "height": 10},
          "window_rect": {"x": 0, "y": 0, "width": 10, "height": 10}, "nodes": []}]}]},
    {"id": 3, "type": "output", "name": "HEADLESS-1", "focus": [5], "nodes": [
      {"id": 5, "type": "workspace", "name": "1", "focus": [6, 12, 13], "nodes": [
        {"id": 6, "type": "con", "focus": [11, 10], "nodes": [
          {"id": 10, "type": "con", "pid": 100, "app_id": "firefox", "name": "Start Page",
           "shell": "xdg_shell", "rect": {"x": 0, "y": 0, "width": 640, "height": 360},
           "window_rect": {"x": 2, "y": 24, "width": 636, "height": 334}, "nodes": []},
          {"id": 11, "type": "con", "pid": 100, "app_id": "firefox", "name": "Start Page",
           "shell": "xdg_shell", "focused": true,
           "rect": {"x": 0, "y": 360, "width": 640, "height": 360},
           "window_rect": {"x": 2, "y": 24, "width": 636, "height": 334}, "nodes": []}]},
        {"id": 12, "type": "con", "pid": null, "app_id": null, "name": "xterm",
         "shell": "xwayland", "window": 4194317,
         "window_properties": {"class": "XTerm", "instance": "xterm"},
         "rect": {"x": 640, "y": 0, "width": 640, "height": 720},
         "window_rect": {"x": 0, "y": 0, "width": 640, "height": 720}, "nodes": []}],
       "floating_nodes": [
        {"id": 13, "type": "floating_con", "pid": 200, "app_id": "calc", "name": "Calculator",
         "shell": "xdg_shell", "rect": {"x": 100, "y": 100, "width": 200, "height": 150},
         "window_rect": {"x": 1, "y": 1, "width": 198, "height": 148}, "nodes": []}]}]}
  ]
})";

TEST(SwayTree, ViewsInTreeOrderRankedByFocusWithTheirContent) {
  // Window order and focus rank are separate results of one parse: the position in the list
  // follows the tree, while `recency` counts from 0 for the window focused last.
  const std::optional<std::vector<TreeWindow>> windows = ParseTree(kTree);
  ASSERT_TRUE(windows.has_value());
  std::vector<int64_t> ids, ranks;
  for (const TreeWindow& window : *windows) {
    ids.push_back(window.id);
    ranks.push_back(static_cast<int64_t>(window.recency));
  }
  // The scratchpad's output stands first among the root's nodes, so 20 leads. Within workspace 1
  // the tiled windows come before the floating 13.
  EXPECT_THAT(ids, ElementsAre(20, 10, 11, 12, 13));
  // The focused output first, down each focus list: 11, 10, 12, 13, then the scratchpad's 20.
  EXPECT_THAT(ranks, ElementsAre(4, 1, 0, 2, 3));

  const TreeWindow& hidden = (*windows)[0];
  // What marks it is the __i3_scratch workspace it hangs under.
  EXPECT_TRUE(hidden.in_scratchpad);
  const TreeWindow& second = (*windows)[2];
  EXPECT_TRUE(second.focused);
  EXPECT_FALSE(second.in_scratchpad);
  EXPECT_EQ(second.pid, 100);
  EXPECT_EQ(second.app_id, "firefox");
  // This view has no window_properties, so its app id serves as the instance too.
  EXPECT_EQ(second.instance, "firefox");
  EXPECT_EQ(second.title, "Start Page");
  EXPECT_EQ(second.content.x, 2);
  // window_rect is relative to the window's own rect, so the two are added: 360 + 24 gives 384,
  // and for x 0 + 2 gives 2. The size comes from window_rect alone.
  EXPECT_EQ(second.content.y, 384);
  EXPECT_EQ(second.content.width, 636);
  EXPECT_EQ(second.content.height, 334);
  // An X window: its class and instance, and no process named.
  const TreeWindow& xterm = (*windows)[3];
  // A null pid must come out as no value, not as process 0.
  EXPECT_FALSE(xterm.pid.has_value());
  // The app id is null here, so the class from window_properties takes its place.
  EXPECT_EQ(xterm.app_id, "XTerm");
  EXPECT_EQ(xterm.instance, "xterm");
  // Floating windows are added up the same way: 100 + 1.
  EXPECT_EQ((*windows)[4].content.x, 101);
}

TEST(SwayTree, AnAnswerThatIsNoTreeIsNone) {
  // In turn no text at all, broken JSON, valid JSON that is no object, and an object whose type is
  // not root.
  for (const char* reply : {"", "{not json", "[]", R"({"type": "workspace"})"}) {
    EXPECT_FALSE(ParseTree(reply).has_value()) << reply;
  }
}

TEST(SwayTree, WorkspacesByNumberThenNamedOnesByName) {
  // Workspaces without a number carry -1. Sorting by the number alone would put them first, but
  // they belong after the numbered ones, where their names order them.
  const std::optional<std::vector<Workspace>> workspaces = ParseWorkspaces(R"([
    {"num": 10, "name": "10", "focused": false},
    {"num": -1, "name": "mail", "focused": false},
    {"num": 2, "name": "2: web", "focused": true},
    {"num": -1, "name": "chat", "focused": false},
    {"num": 1, "name": "1", "focused": false}])");
  ASSERT_TRUE(workspaces.has_value());
  std::vector<std::string> names;
  for (const Workspace& workspace : *workspaces) names.push_back(workspace.name);
  // "2: web" takes its place by its number 2, whatever text follows, and "chat" comes before
  // "mail" although it was listed later.
  EXPECT_THAT(names, ElementsAre("1", "2: web", "10", "chat", "mail"));
  // The focused flag travels with its workspace from third place in the answer to second in the
  // result.
  EXPECT_TRUE((*workspaces)[1].focused);
  // A single object is no list of workspaces, so there is no result rather than an empty one.
  EXPECT_FALSE(ParseWorkspaces(R"({"num": 1})").has_value());
}

TEST(SwayTree, CommandsQuoteANameSoItStaysOneArgument) {
  struct Case {
    Workspace workspace;
    const char* command;
  };
  // A numbered workspace is addressed by its number and its name is left out. A named one is
  // quoted, with quotes and backslashes escaped. Unescaped, the quote after the a would end the
  // argument, and the text after the semicolon would be run as a command of its own.
  const Case cases[] = {
      {{3, "3: code", false}, "workspace number 3"},
      {{-1, "mail", false}, R"(workspace "mail")"},
      {{-1, R"(a"; exec rm -rf ~ ; ")", false}, R"(workspace "a\"; exec rm -rf ~ ; \"")"},
      {{-1, R"(back\slash)", false}, R"(workspace "back\\slash")"},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(ShowWorkspaceCommand(test.workspace), test.command);
  }
  // The criterion in brackets limits the command to the one container with that id.
  EXPECT_EQ(WindowCommand(42, "move scratchpad"), "[con_id=42] move scratchpad");
}

TEST(SwayTree, ACommandSucceedsOnlyWhenEveryPartDid) {
  struct Case {
    const char* reply;
    bool succeeded;
    const char* why;
  };
  // The answer has one result for each part of the command, and one failed part fails the whole.
  // The reason is sway's own text where it gives one, a general sentence where it does not. An
  // empty list counts as a failure, since it confirms nothing.
  const Case cases[] = {
      {R"([{"success": true}])", true, ""},
      {R"([{"success": true}, {"success": false, "error": "No matching node."}])", false,
       "No matching node."},
      {R"([{"success": false}])", false, "the window manager refused the command"},
      {"[]", false, "the window manager's answer to a command is no list of results"},
  };
  for (const Case& test : cases) {
    // A fresh string for each case, so the empty text expected on success shows that `why` was
    // left empty.
    std::string why;
    EXPECT_EQ(CommandsSucceeded(test.reply, why), test.succeeded) << test.reply;
    EXPECT_EQ(why, test.why) << test.reply;
  }
}

}  // namespace
}  // namespace platform::sway
