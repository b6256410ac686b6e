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
  // The managed windows in stacking order, front first.
  std::vector<Window> FrontFirst();
  // None when no window is active.
  Window ActiveWindow();

  // The process behind the window: _NET_WM_PID, or the resource extension for a client that does
  // not set it. None for a remote client that neither tells.
  std::optional<pid_t> ProcessOf(Window window);
  WindowClass ClassOf(Window window);
  // _NET_WM_NAME in UTF-8, else WM_NAME as it is.
  std::string TitleOf(Window window);
  bool IsDock(Window window);
  bool IsHidden(Window window);
  std::optional<ClientArea> ClientAreaOf(Window window);

 private:
  bool HasAtom(Window window, const char* property, const char* value);

  XConnection& x_;
};

}  // namespace platform::x11
