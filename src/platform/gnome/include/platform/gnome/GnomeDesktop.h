// GNOME Shell on Wayland as the add-on's desktop, through scrollwick's Shell extension
// (ShellBridge.h): its workspaces, the windows' processes as applications, minimising them, the
// browser's windows with their scripting, and programs started on this machine.
//
// A team is a process id. The applications are the processes behind the Shell's windows, in the
// order their first windows were made (a window whose process the Shell cannot tell belongs to
// none); each one's signature follows platform/desktop/WindowClasses.h, from the window's app id.
// The Shell's own panel is no window of its, so no application is the Deskbar. Every call makes
// its own requests under one lock. A request (a workspace, minimising, activating a window for a
// browser command) waits, bounded by `GnomeOptions::wait`, until the extension shows the change,
// so the next press sees it.
//
// When the bus or the extension goes away the desktop is one of one workspace and no
// applications, and its requests do nothing; `GnomeOptions::lost` hears of it.
#pragma once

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
#include "platform/gnome/ShellBridge.h"

namespace platform::gnome {

struct GnomeOptions {
  std::string bus_address;               // empty: the session bus
  std::vector<std::string> browsers;     // empty: DefaultBrowserClasses()
  std::chrono::milliseconds wait{1000};  // the longest wait for the Shell
  std::vector<std::string> terminals;    // besides DefaultTerminalClasses()
  // Why a browser command pressed no key; none: not told.
  std::function<void(const std::string&)> detail;
  // Hears once that the bus or the extension went away, from inside the call that found out: it
  // must not call the desktop.
  std::function<void(const std::string&)> lost;
};

class GnomeDesktop final : public desktop::DesktopBackend {
 public:
  // Null, with `error` in one line that says how to fix it, when the session bus cannot be
  // reached or the extension is not enabled there.
  static std::unique_ptr<GnomeDesktop> Open(const GnomeOptions& options, std::string& error);
  ~GnomeDesktop() override;
  GnomeDesktop(const GnomeDesktop&) = delete;
  GnomeDesktop& operator=(const GnomeDesktop&) = delete;

  int32 CurrentWorkspace() override;
  int32 CountWorkspaces() override;
  // Waits until the Shell shows it.
  void ActivateWorkspace(int32 index) override;

  std::vector<team_id> ListApps() override;
  std::optional<desktop::RunningApp> ActiveApp() override;
  std::optional<desktop::RunningApp> FindApp(team_id team) override;
  std::optional<desktop::RunningApp> FindApp(std::string_view signature) override;

  // The process' windows, front first. A window's frame is its content grown as
  // platform/desktop/BrowserWindows.h says.
  std::vector<int32> WindowTokens(team_id team) override;
  std::optional<desktop::ServerWindow> FindWindow(int32 token) override;
  // Minimises every window of the process and waits until the Shell shows them minimised.
  // `frame` and `zoom` ask for an animation, which is the Shell's to give.
  status_t MinimizeTeam(team_id team, BRect frame, bool zoom) override;

  // Scripting: "Title" and "Frame" (the content area) of the process' windows by index, in the
  // order they were made. A browser command addressed to a window has the Shell activate it
  // (showing its workspace) and, once the Shell shows it focused, presses the browser's shortcut
  // through the event sink in use. When the focus does not come within `GnomeOptions::wait`, or
  // no sink can press keys, nothing is pressed and `GnomeOptions::detail` hears why. Every answer
  // is at once, so `reply_timeout` never runs out.
  status_t DeliverMessage(team_id team, const BMessage& message, BMessage* reply,
                          bigtime_t reply_timeout) override;

  status_t Launch(const entry_ref& entry) override;
  int RunShellCommand(const char* command_line) override;

  // Whether the focused window has a terminal's app id: the default ones and
  // `GnomeOptions::terminals`. Any thread.
  bool FocusedWindowIsTerminal();

 private:
  GnomeDesktop(std::unique_ptr<ShellBridge> bridge, const GnomeOptions& options);
  std::vector<desktop::RunningApp> Apps(const std::vector<ShellWindow>& windows);
  std::optional<desktop::RunningApp> AppOf(team_id team);
  // With mutex_ held: false, with `why`, when the focus did not come in time.
  bool Activate(uint32_t id, std::string& why);

  std::mutex mutex_;
  std::unique_ptr<ShellBridge> bridge_;
  const std::vector<std::string> browsers_;
  const std::vector<std::string> terminals_;
  const std::chrono::milliseconds wait_;
  desktop::LocalPrograms programs_;
  const std::function<void(const std::string&)> detail_;
};

}  // namespace platform::gnome
