/*
 * Reads sway's JSON tree into a flat list of views and gives the sway tests their waits, window
 * helpers and fixture. Views parses the text and Collect walks it; RecordingSink takes the same
 * path to learn which view had the focus when a shortcut came. The fixture needs sway running
 * before the desktop can open on its socket, and takes the two down in the reverse order.
 */
#include "SwayTest.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <thread>

#include "platform/control/Backends.h"

namespace sway_testing {
namespace {

using nlohmann::json;

// Walks depth first. The workspace name is a copy, so a name set here reaches this node's
// descendants but not its siblings: a view nested in two splits under workspace "2" still gets
// "2".
void Collect(const json& node, std::string workspace, std::vector<View>& views) {
  if (node.value("type", "") == "workspace") workspace = node.value("name", "");
  // Finding "con" accepts both "con" and "floating_con". A container with children in "nodes" is a
  // split, not a view, and is only descended into.
  if (node.contains("app_id") && node.value("type", "").find("con") != std::string::npos &&
      node["nodes"].empty()) {
    View view;
    view.id = node.value("id", int64_t{0});
    view.pid = node.value("pid", 0);
    // Tested for a string because sway gives null where a window has no such name, and value()
    // would throw on a null instead of falling back.
    view.app_id = node["app_id"].is_string() ? node["app_id"].get<std::string>() : "";
    view.title = node["name"].is_string() ? node["name"].get<std::string>() : "";
    view.workspace = workspace;
    view.focused = node.value("focused", false);
    const json& rect = node["rect"];
    const json& inner = node["window_rect"];
    // The inner rectangle is relative to the container: a container at x=400 with an inner x of 2
    // has its content at 402.
    view.content_x = rect.value("x", 0) + inner.value("x", 0);
    view.content_y = rect.value("y", 0) + inner.value("y", 0);
    view.content_width = inner.value("width", 0);
    view.content_height = inner.value("height", 0);
    views.push_back(view);
  }
  for (const char* list : {"nodes", "floating_nodes"}) {
    if (!node.contains(list)) continue;
    for (const json& child : node[list]) Collect(child, workspace, views);
  }
}

}  // namespace

bool WaitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The condition is tested before the deadline, so it is looked at at least once, and one that
  // already holds costs no sleep.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::vector<View> Views(const std::string& tree) {
  std::vector<View> views;
  // With exceptions turned off, malformed text gives a discarded value, and the caller gets an
  // empty list.
  const json parsed = json::parse(tree, nullptr, false);
  if (!parsed.is_discarded()) Collect(parsed, "", views);
  return views;
}

// Keeps the order of the tree, so an index into the result follows sway's order and not the order
// of focus.
std::vector<View> ViewsOf(const std::vector<View>& views, const std::string& app_id) {
  std::vector<View> of;
  for (const View& view : views) {
    if (view.app_id == app_id) of.push_back(view);
  }
  return of;
}

std::string FocusedWorkspace(test_support::HeadlessSway& sway) {
  // A failed request ends like a malformed reply: the result is no array, and no name is returned.
  const json list =
      json::parse(sway.Message({"-r", "-t", "get_workspaces"}).value_or(""), nullptr, false);
  if (!list.is_array()) return "";
  for (const json& workspace : list) {
    if (workspace.value("focused", false)) return workspace.value("name", "");
  }
  return "";
}

// Asks sway for the focus during the call itself, before the caller can move it again. The id
// stays 0 when no view is focused, as on an empty workspace. The answer is the flag given to the
// constructor, so a test can also play a sink that refuses shortcuts.
bool RecordingSink::PressShortcut(std::span<const uint16> keys) {
  Press press{{keys.begin(), keys.end()}, 0};
  for (const View& view : Views(sway_.Tree())) {
    if (view.focused) press.focused = view.id;
  }
  presses.push_back(std::move(press));
  return presses_;
}

void SwayTest::SetUp() {
  SKIP_WITHOUT("sway");
  SKIP_WITHOUT("foot");
  sway = std::make_unique<test_support::HeadlessSway>(kAssignments);
  ASSERT_FALSE(sway->ipc_socket().empty()) << sway->error();
  std::string error;
  desktop = platform::sway::SwayDesktop::Open(Options(), error);
  ASSERT_NE(desktop, nullptr) << error;
}

// Also runs after a skipped or failed SetUp, when either pointer may still be null; resetting
// those does nothing.
void SwayTest::TearDown() {
  platform::SetEventSink(nullptr);
  desktop.reset();
  sway.reset();
}

// Reads the socket from the running compositor, so it may be called only once SetUp has made it.
platform::sway::SwayOptions SwayTest::Options() const {
  platform::sway::SwayOptions options;
  options.socket = sway->ipc_socket();
  options.wait = kWait;
  return options;
}

::testing::AssertionResult OpenWindows(test_support::HeadlessSway& sway,
                                       const std::string& command_line, const std::string& app_id,
                                       size_t count) {
  if (!sway.Exec(command_line)) return ::testing::AssertionFailure() << "cannot exec";
  if (!sway.WaitForWindows(app_id, count)) {
    return ::testing::AssertionFailure() << "no " << count << " windows of " << app_id;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult StartFootServer(test_support::HeadlessSway& sway) {
  if (!sway.Exec("foot --server")) return ::testing::AssertionFailure() << "cannot exec";
  const std::filesystem::path socket =
      std::filesystem::path(sway.runtime_dir()) / ("foot-" + sway.wayland_display() + ".sock");
  if (!WaitFor([&] { return std::filesystem::exists(socket); })) {
    return ::testing::AssertionFailure() << "no foot server at " << socket;
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult SwayTest::Command(const std::string& command) {
  if (!sway->Message({command})) return ::testing::AssertionFailure() << command << " failed";
  return ::testing::AssertionSuccess();
}

}  // namespace sway_testing
