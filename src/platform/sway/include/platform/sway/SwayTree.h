// What sway (or i3) reports over its IPC, as the desktop reads it: the windows of get_tree and the
// workspaces of get_workspaces, and the commands that address them.
//
// A window is a view of the tree: a leaf container that shows a client (sway's views name their
// shell; i3's, and XWayland's, name their X window). Its content area is the client's own
// rectangle: the container's `rect` (on the screen, with borders and title) moved by `window_rect`
// (the client inside it). Nothing here talks to the window manager.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/BrowserWindows.h"

namespace platform::sway {

struct TreeWindow {
  int64_t id = 0;            // the container's id, the criterion of commands for it
  std::optional<pid_t> pid;  // sway names each view's process; i3 none
  std::string app_id;        // the Wayland app id, else the X window's class
  std::string instance;      // the X window's instance, else the app id
  std::string title;
  desktop::ContentArea content;
  bool focused = false;
  bool in_scratchpad = false;  // on the __i3_scratch workspace: sway's stand-in for minimised
  bool dock = false;           // in one of i3's dock areas (a bar)
  size_t recency = 0;          // 0 for the window focused last, then back in time
};

// The tree's windows in its order (outputs, workspaces, then each container's tiled children
// before its floating ones); none when `reply` is no tree.
std::optional<std::vector<TreeWindow>> ParseTree(std::string_view reply);

struct Workspace {
  int64_t num = -1;  // -1 for a workspace whose name starts with no number
  std::string name;
  bool focused = false;
};

// The workspaces in the desktop's order: the numbered ones by their numbers, then the named ones
// by name; none when `reply` is no list of workspaces. The scratchpad is none of them.
std::optional<std::vector<Workspace>> ParseWorkspaces(std::string_view reply);

// "workspace number 3", or `workspace "name"` with the name's quotes and backslashes escaped,
// so a name is never read as further commands.
std::string ShowWorkspaceCommand(const Workspace& workspace);

// "[con_id=42] focus", "[con_id=42] move scratchpad".
std::string WindowCommand(int64_t id, std::string_view command);

// Whether RUN_COMMAND's reply says every command succeeded; `why` is the first error otherwise.
bool CommandsSucceeded(std::string_view reply, std::string& why);

}  // namespace platform::sway
