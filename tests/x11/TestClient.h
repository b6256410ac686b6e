// A test's own X client: windows described by a few fields, mapped and waited for until the
// window manager manages them, and the events they receive, read with a bounded wait.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/SupportDefs.h"
#include "platform/x11/Ewmh.h"
#include "platform/x11/XConnection.h"

namespace x11_testing {

inline constexpr std::chrono::milliseconds kEventLimit{3000};

struct WindowSpec {
  std::string title = "window";
  std::string instance = "testapp";
  std::string class_name = "TestApp";
  // The process the window claims through _NET_WM_PID; none leaves the property unset, so only
  // the resource extension can tell (it gives the test's own process).
  std::optional<long> pid;
  bool dock = false;
  // False: the window asks for no input focus (WM_HINTS input false, no WM_TAKE_FOCUS), so a
  // window manager never gives it any.
  bool accepts_focus = true;
  int x = 100, y = 100;
  unsigned width = 300, height = 200;
};

// The teams the tests' windows claim: beyond any real process id, so they exist only here.
inline constexpr team_id kEditor = 5000001;
inline constexpr team_id kBrowser = 5000002;
inline constexpr team_id kPanel = 5000003;

// A dock along the top of the screen, as a desktop's panel is.
inline WindowSpec PanelWindow() {
  return {.title = "panel",
          .instance = "tint2",
          .class_name = "Tint2",
          .pid = kPanel,
          .dock = true,
          .x = 0,
          .y = 0,
          .width = 1280,
          .height = 30};
}

class TestClient {
 public:
  explicit TestClient(const std::string& display);

  // Creates and maps the window and waits until it is managed; None when it was not in time.
  Window Open(const WindowSpec& spec);
  bool WaitUntil(const std::function<bool()>& done);
  // Puts the pointer in the window and waits until it has the focus.
  bool Focus(Window window);
  // Asks the window manager to put the window on workspace `desktop`, as a pager does, and waits
  // until it says so.
  bool MoveToDesktop(Window window, unsigned long desktop);

  // The next event that `match` accepts, of those received since the last call; the ones before
  // it are dropped. None at the deadline.
  std::optional<XEvent> Next(const std::function<bool(const XEvent&)>& match,
                             std::chrono::milliseconds limit = kEventLimit);
  // Events received so far (after a round trip) that `match` accepts, without waiting.
  std::vector<XEvent> Received(const std::function<bool(const XEvent&)>& match);

  platform::x11::XConnection& x() { return *x_; }
  platform::x11::Ewmh& ewmh() { return ewmh_; }
  Display* display() { return x_->display(); }

 private:
  void Take(XEvent* event);

  std::unique_ptr<platform::x11::XConnection> x_;
  platform::x11::Ewmh ewmh_;
};

// An event of `type` on `window`.
std::function<bool(const XEvent&)> EventOn(Window window, int type);

}  // namespace x11_testing
