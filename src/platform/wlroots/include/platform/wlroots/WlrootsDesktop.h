// A wlroots compositor (labwc, wayfire, river, Hyprland, ...) as the add-on's desktop, through the
// window list it offers its panels and docks (zwlr_foreign_toplevel_manager_v1): the applications
// behind its toplevels, minimising them, the browser's windows with their scripting, and programs
// started on this machine.
//
// The protocol names no process, so a team is an app id: the applications are the distinct app
// ids of the toplevels, in the order each one's first toplevel appeared, and each app id keeps the
// team it was first given (counting from 1) for the run. The active application is the app id of
// the activated toplevel. The protocol has no workspaces and no geometry: there is one workspace,
// and every window's content is taken to be the whole of the first output, the same for all, so
// the browser actions find a window by its title and index alone.
//
// A thread of the backend's own keeps the list as the compositor tells it, so every question is
// answered at once. A request (activating a browser window, minimising) is sent and then waited
// for, bounded by `WlrootsOptions::wait`, until the compositor shows it done. When the compositor
// goes away the desktop is one of one workspace and no applications, its requests do nothing, and
// `WlrootsOptions::lost` hears of it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/DesktopBackend.h"
#include "platform/desktop/LocalPrograms.h"

namespace platform::wlroots {

class ToplevelConnection;

struct WlrootsOptions {
  std::string display;                   // the socket's name or path; empty: $WAYLAND_DISPLAY
  std::vector<std::string> browsers;     // app ids; empty: DefaultBrowserClasses()
  std::chrono::milliseconds wait{1000};  // the longest wait for the compositor
  // Why a browser command pressed no key; none: not told.
  std::function<void(const std::string&)> detail;
  // Hears once that the compositor went away, on the backend's own thread: it must not call the
  // desktop.
  std::function<void(const std::string&)> lost;
};

class WlrootsDesktop final : public desktop::DesktopBackend {
 public:
  // Null, with `error` saying why in one line, when there is no Wayland compositor to connect to
  // or it offers no zwlr_foreign_toplevel_manager_v1.
  static std::unique_ptr<WlrootsDesktop> Open(const WlrootsOptions& options, std::string& error);
  ~WlrootsDesktop() override;
  WlrootsDesktop(const WlrootsDesktop&) = delete;
  WlrootsDesktop& operator=(const WlrootsDesktop&) = delete;

  // One workspace, which activating changes nothing of.
  int32 CurrentWorkspace() override;
  int32 CountWorkspaces() override;
  void ActivateWorkspace(int32 index) override;

  std::vector<team_id> ListApps() override;
  std::optional<desktop::RunningApp> ActiveApp() override;
  std::optional<desktop::RunningApp> FindApp(team_id team) override;
  std::optional<desktop::RunningApp> FindApp(std::string_view signature) override;

  // The app id's toplevels, most recently activated first.
  std::vector<int32> WindowTokens(team_id team) override;
  std::optional<desktop::ServerWindow> FindWindow(int32 token) override;
  // Asks for every toplevel of the app id to be minimised and waits until the compositor shows
  // them so (some, sway among them, never do).
  status_t MinimizeTeam(team_id team, BRect frame, bool zoom) override;

  // Scripting: "Title" and "Frame" of the app id's toplevels by index, in the order they
  // appeared. A browser command addressed to a window activates it (the compositor shows its
  // workspace), waits until it shows activated, then presses the browser's shortcut through the
  // event sink in effect; when activation does not come or no sink can press keys, nothing is
  // pressed and `WlrootsOptions::detail` hears why.
  status_t DeliverMessage(team_id team, const BMessage& message, BMessage* reply,
                          bigtime_t reply_timeout) override;

  status_t Launch(const entry_ref& entry) override;
  int RunShellCommand(const char* command_line) override;

 private:
  WlrootsDesktop(std::unique_ptr<ToplevelConnection> connection, const WlrootsOptions& options);
  void Command(int32 token, size_t index, uint32 what);

  std::unique_ptr<ToplevelConnection> connection_;
  const std::chrono::milliseconds wait_;
  const std::function<void(const std::string&)> detail_;
  desktop::LocalPrograms programs_;
};

}  // namespace platform::wlroots
