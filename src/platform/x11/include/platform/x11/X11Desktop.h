// The user's X session as the add-on's desktop: EWMH workspaces, the managed windows' processes as
// applications, minimising them, the browser's windows with their scripting, and programs started
// on this machine.
//
// A team is a process id. The applications are the processes behind the window manager's client
// list, in the order their first windows were mapped (a window whose process cannot be told
// belongs to none); each one's signature follows platform/desktop/WindowClasses.h. Every call makes
// its own requests under one lock. A request to the window manager (a workspace, minimising,
// activating a window for a browser command) waits, bounded by `X11Options::wait`, until the change
// shows, so the next press sees it: the window manager answers within milliseconds.
//
// When the X server goes away the desktop is one of one workspace and no applications, and its
// requests do nothing; `X11Options::lost` hears of it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/DesktopBackend.h"
#include "platform/desktop/LocalPrograms.h"
#include "platform/x11/Ewmh.h"
#include "platform/x11/KeyInjector.h"
#include "platform/x11/XConnection.h"

namespace platform::x11 {

struct X11Options {
  std::string display;                   // empty: $DISPLAY
  std::vector<std::string> browsers;     // empty: DefaultBrowserClasses()
  std::chrono::milliseconds wait{1000};  // the longest wait for the window manager
  std::vector<std::string> terminals;    // besides DefaultTerminalClasses()
  // Why a browser command pressed no key; none: not told.
  std::function<void(const std::string&)> detail;
  // Hears once that the X server went away, on the thread whose call found out, from inside that
  // call: it must not call the desktop.
  std::function<void(const std::string&)> lost;
};

class X11Desktop final : public desktop::DesktopBackend {
 public:
  // Null, with `error` saying why, when there is no X server or no EWMH window manager.
  static std::unique_ptr<X11Desktop> Open(const X11Options& options, std::string& error);
  ~X11Desktop() override;
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;

  // 0, and 1 workspace, when the window manager publishes none.
  int32 CurrentWorkspace() override;
  int32 CountWorkspaces() override;
  void ActivateWorkspace(int32 index) override;

  std::vector<team_id> ListApps() override;
  std::optional<desktop::RunningApp> ActiveApp() override;
  std::optional<desktop::RunningApp> FindApp(team_id team) override;
  std::optional<desktop::RunningApp> FindApp(std::string_view signature) override;

  // The process' managed windows, front first. A window's frame is its client area grown by the
  // decorator's border (5 on each side) and title tab (24 above), which the browser actions expect.
  std::vector<int32> WindowTokens(team_id team) override;
  std::optional<desktop::ServerWindow> FindWindow(int32 token) override;
  // Iconifies every window of the process but its docks, and waits until the window manager marks
  // them hidden. `frame` and `zoom` ask for an animation, which is the window manager's to give.
  status_t MinimizeTeam(team_id team, BRect frame, bool zoom) override;

  // Scripting: "Title" and "Frame" (the client area) of the process' windows by index, in the
  // order they were mapped. A browser command addressed to a window presses the browser's
  // shortcut once the window has the input focus: a window on another workspace has its
  // workspace shown first, as a pager does (asked only to activate it, some window managers just
  // flag it, some pull it over to the current workspace), then it is activated. When the
  // workspace or the focus does not come within `X11Options::wait`, no key is pressed and
  // `X11Options::detail` hears why. Every answer is at once, so `reply_timeout` never runs out.
  status_t DeliverMessage(team_id team, const BMessage& message, BMessage* reply,
                          bigtime_t reply_timeout) override;

  status_t Launch(const entry_ref& entry) override;
  int RunShellCommand(const char* command_line) override;

  // Whether the window with the input focus (Ewmh::FocusedClient) has a terminal's class: the
  // default ones and `X11Options::terminals`. Any thread.
  bool FocusedWindowIsTerminal();

 private:
  struct Client {
    Window window;
    pid_t pid;
    WindowClass window_class;
    bool dock;
  };

  X11Desktop(std::unique_ptr<XConnection> connection, const X11Options& options);
  std::vector<Client> Clients();
  std::vector<desktop::RunningApp> Apps();
  std::vector<Window> WindowsOf(team_id team, const std::vector<Window>& order);
  std::optional<desktop::ServerWindow> Describe(Window window);
  // With the root's property changes selected.
  bool ShowWorkspace(long index);
  // False, with `why`, when the window's workspace or the focus did not come in time.
  bool Activate(Window window, std::string& why);
  void Command(Window window, uint32 what);

  std::mutex mutex_;
  std::unique_ptr<XConnection> x_;
  Ewmh ewmh_;
  KeyInjector keys_;
  const std::vector<std::string> browsers_;
  const std::vector<std::string> terminals_;
  const std::chrono::milliseconds wait_;
  // Programs run on this machine; a dry run is the host's, around the programs it installs.
  desktop::LocalPrograms programs_;
  const std::function<void(const std::string&)> detail_;
};

}  // namespace platform::x11
