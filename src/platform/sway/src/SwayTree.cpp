/*
 * Turns the window manager's JSON replies into plain structs and builds the command strings sent
 * back. ParseTree walks the tree twice: CollectViews lists the views in tree order and RankByFocus
 * numbers them in focus order, and the container id joins the two results. Parsing is told not to
 * throw, so a malformed reply becomes a discarded value that fails the type check and gives none
 * or false. The functions keep no state between calls.
 */
#include "platform/sway/SwayTree.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <unordered_map>

#include "platform/desktop/I3Json.h"

namespace platform::sway {
namespace {

using nlohmann::json;

constexpr std::string_view kScratchpad = "__i3_scratch";

using desktop::i3json::Member;
using desktop::i3json::Number;
using desktop::i3json::Text;

int32 Coordinate(const json& rect, const char* name) {
  return static_cast<int32>(Number(Member(rect, name)));
}

// A leaf container showing a client: sway names a view's shell, i3 and XWayland its X window.
bool IsView(const json& node) {
  const std::string type = Text(Member(node, "type"));
  if (type != "con" && type != "floating_con") return false;
  // Split containers have type "con" too, but carry neither a shell nor a window id.
  return Member(node, "shell").is_string() || Member(node, "window").is_number_integer();
}

// The tiled children, then the floating ones.
std::vector<const json*> Children(const json& node) {
  // Pointers into `node`, valid only while the parsed tree lives.
  std::vector<const json*> children;
  for (const char* list : {"nodes", "floating_nodes"}) {
    const json& nodes = Member(node, list);
    if (!nodes.is_array()) continue;
    for (const json& child : nodes) children.push_back(&child);
  }
  return children;
}

TreeWindow Describe(const json& node, bool in_scratchpad, bool dock) {
  TreeWindow window;
  window.id = Number(Member(node, "id"));
  const json& pid = Member(node, "pid");
  // Without a positive pid the field stays empty, and SwayDesktop::Windows then derives the team
  // from instance and class.
  if (pid.is_number_integer() && pid.get<int64_t>() > 0) window.pid = pid.get<pid_t>();
  const json& properties = Member(node, "window_properties");
  window.app_id = Text(Member(node, "app_id"));
  if (window.app_id.empty()) {
    window.app_id = Text(Member(properties, "class"));
    window.instance = Text(Member(properties, "instance"));
  } else {
    window.instance = window.app_id;
  }
  window.title = Text(Member(node, "name"));
  const json& rect = Member(node, "rect");
  const json& inner = Member(node, "window_rect");
  // With `rect` at 100, 50 and `window_rect` at 2, 20 the content starts at 102, 70; the size is
  // that of `window_rect` alone.
  window.content = {Coordinate(rect, "x") + Coordinate(inner, "x"),
                    Coordinate(rect, "y") + Coordinate(inner, "y"), Coordinate(inner, "width"),
                    Coordinate(inner, "height")};
  window.focused = Member(node, "focused") == true;
  window.in_scratchpad = in_scratchpad;
  window.dock = dock;
  return window;
}

void CollectViews(const json& node, bool in_scratchpad, bool dock,
                  std::vector<TreeWindow>& windows) {
  const std::string type = Text(Member(node, "type"));
  // The flags are passed by value, so they mark this node's whole subtree but not its siblings.
  if (type == "workspace" && Text(Member(node, "name")) == kScratchpad) in_scratchpad = true;
  if (type == "dockarea") dock = true;
  if (IsView(node)) windows.push_back(Describe(node, in_scratchpad, dock));
  for (const json* child : Children(node)) CollectViews(*child, in_scratchpad, dock, windows);
}

// Down the tree with each container's children in its focus order (the one focused last
// first), so the views come most recently focused first.
void RankByFocus(const json& node, std::unordered_map<int64_t, size_t>& ranks) {
  // ranks.size() is read before the insert, so the first view reached gets 0.
  if (IsView(node)) ranks.emplace(Number(Member(node, "id")), ranks.size());
  std::vector<const json*> children = Children(node);
  const json& focus = Member(node, "focus");
  const auto position = [&](const json* child) {
    const int64_t id = Number(Member(*child, "id"));
    if (focus.is_array()) {
      for (size_t index = 0; index < focus.size(); ++index) {
        if (Number(focus[index], -1) == id) return index;
      }
    }
    // A child the focus list does not name sorts last; without a focus list all tie at 0 and the
    // stable sort keeps their order. For children 5 and 7 with focus [7, 5] the positions are 1
    // and 0, so 7 is walked first.
    return focus.is_array() ? focus.size() : 0;
  };
  std::stable_sort(children.begin(), children.end(),
                   [&](const json* a, const json* b) { return position(a) < position(b); });
  for (const json* child : children) RankByFocus(*child, ranks);
}

}  // namespace

std::optional<std::vector<TreeWindow>> ParseTree(std::string_view reply) {
  const json tree = json::parse(reply, nullptr, false);
  if (!tree.is_object() || Text(Member(tree, "type")) != "root") return std::nullopt;
  std::vector<TreeWindow> windows;
  CollectViews(tree, false, false, windows);
  std::unordered_map<int64_t, size_t> ranks;
  RankByFocus(tree, ranks);
  // Each id has a rank, as both walks visit the same nodes and test them with IsView.
  for (TreeWindow& window : windows) window.recency = ranks[window.id];
  return windows;
}

std::optional<std::vector<Workspace>> ParseWorkspaces(std::string_view reply) {
  const json list = json::parse(reply, nullptr, false);
  if (!list.is_array()) return std::nullopt;
  std::vector<Workspace> workspaces;
  for (const json& entry : list) {
    Workspace workspace{Number(Member(entry, "num"), -1), Text(Member(entry, "name")),
                        Member(entry, "focused") == true};
    if (workspace.name == kScratchpad) continue;
    if (workspace.num < 0) workspace.num = -1;
    workspaces.push_back(std::move(workspace));
  }
  std::stable_sort(workspaces.begin(), workspaces.end(),
                   [](const Workspace& a, const Workspace& b) {
                     const bool a_named = a.num < 0, b_named = b.num < 0;
                     // Exactly one of the two is named here, and it goes last: 3, "web", 1, "mail"
                     // come out as 1, 3, "mail", "web".
                     if (a_named != b_named) return b_named;
                     return a_named ? a.name < b.name : a.num < b.num;
                   });
  return workspaces;
}

std::string ShowWorkspaceCommand(const Workspace& workspace) {
  if (workspace.num >= 0) return "workspace number " + std::to_string(workspace.num);
  std::string command = "workspace \"";
  for (const char c : workspace.name) {
    // Without the backslash a quote in the name would end the string early; a"b is sent as "a\"b".
    if (c == '"' || c == '\\') command += '\\';
    command += c;
  }
  return command + "\"";
}

std::string WindowCommand(int64_t id, std::string_view command) {
  return "[con_id=" + std::to_string(id) + "] " + std::string(command);
}

bool CommandsSucceeded(std::string_view reply, std::string& why) {
  const json results = json::parse(reply, nullptr, false);
  // RUN_COMMAND answers with one result per command, so an empty list confirms nothing and counts
  // as failure.
  if (!results.is_array() || results.empty()) {
    why = "the window manager's answer to a command is no list of results";
    return false;
  }
  for (const json& result : results) {
    if (Member(result, "success") != true) {
      why = Text(Member(result, "error"));
      if (why.empty()) why = "the window manager refused the command";
      return false;
    }
  }
  return true;
}

}  // namespace platform::sway
