// What the window manager publishes about the desktop and its managed windows (the EWMH and ICCCM
// properties), read over one connection.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/x11/XConnection.h"

namespace platform::x11 {

// A window's inside, without the decoration, in root coordinates.
struct ClientArea {
  int x = 0, y = 0;
  unsigned width = 0, height = 0;
};

struct WindowClass {
  std::string instance;  // WM_CLASS's first string
  std::string name;      // WM_CLASS's second string, the application's class
};

class Ewmh {
 public:
  explicit Ewmh(XConnection& connection) : x_(connection) {}

  // Why the desktop cannot be driven: no window manager announces itself on a live check window,
  // or it lacks the workspace and client-list properties. Empty when all is well.
  std::string MissingManager();

  std::optional<long> CurrentDesktop();
  std::optional<long> NumberOfDesktops();

  // The managed windows in the order they were mapped, oldest first.
  std::vector<Window> ClientList();
  // `windows` (managed ones) in the order the X server stacks them, front first. The server's own
  // stack is the root's children, bottom to top; a managed window is where its top-level frame
  // (itself, or the ancestor that is a child of the root) is in it. The window manager's
  // _NET_CLIENT_LIST_STACKING is not asked: some keep it in mapping order, some a restack late.
  // A window that is gone goes last.
  std::vector<Window> FrontFirst(std::vector<Window> windows);
  // None when no window is active.
  Window ActiveWindow();
  // The workspace the window is on; kAllDesktops for one on every workspace, none when the
  // window manager does not say.
  std::optional<unsigned long> DesktopOf(Window window);
  static constexpr unsigned long kAllDesktops = 0xFFFFFFFF;

  // The window that has the input focus, or that the focused one (a toolkit's inner window) is
  // inside: the nearest with a WM_CLASS. The active window when the focus is on none, on the
  // root or follows the pointer.
  Window FocusedClient();
  // Whether FocusedClient's class is one of `classes` (as desktop::ClassIsOneOf matches).
  bool FocusedClassIsOneOf(const std::vector<std::string>& classes);
  // Whether the input focus is on the window or a window inside it.
  bool HasFocus(Window window);

  // The process behind the window: _NET_WM_PID, or the resource extension for a client that does
  // not set it or sets a number that is no process id. None for a remote client that neither
  // tells.
  std::optional<pid_t> ProcessOf(Window window);
  WindowClass ClassOf(Window window);
  // _NET_WM_NAME in UTF-8, else WM_NAME as it is.
  std::string TitleOf(Window window);
  bool IsDock(Window window);
  bool IsHidden(Window window);
  std::optional<ClientArea> ClientAreaOf(Window window);

 private:
  bool HasAtom(Window window, const char* property, const char* value);
  // The window's parent; None when the window is gone or is the root.
  Window ParentOf(Window window);
  Window CurrentFocus();

  XConnection& x_;
};

}  // namespace platform::x11
