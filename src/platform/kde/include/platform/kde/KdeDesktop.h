// A KDE Plasma session on Wayland as the add-on's desktop: KWin's virtual desktops as the
// workspaces, the processes behind its windows as the applications, minimising them, the
// browser's windows with their scripting, and programs started on this machine.
//
// The desktops are KWin's /VirtualDesktopManager (the interface both KWin 5.27 and Plasma 6 keep;
// the older /KWin currentDesktop calls are gone in 6). The windows come from a KWin script the
// desktop loads over D-Bus, which reports them to an object on the desktop's own bus connection
// and carries out its requests (activate a window, minimise a process); see BridgeScript.h. The
// script is unloaded when the desktop goes, and a stale one of the same name when it starts.
//
// A team is a process id; the applications are the processes behind KWin's windows in the order
// KWin took them on, and each one's signature follows platform/desktop/WindowClasses.h with the
// window's resourceClass (its app id) as the class. A window's content area is its client geometry
// where KWin's scripts tell it (Plasma 6), its frame on 5.27. Requests to KWin (a desktop, a
// minimise, activating a browser window) wait, bounded by `KdeOptions::wait`, until KWin shows the
// change; a browser command's shortcut goes through the active event sink once the window is
// active.
//
// When KWin leaves the bus the desktop is one of one workspace and no applications, and its
// requests do nothing; `KdeOptions::lost` hears of it.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/DesktopBackend.h"
#include "platform/desktop/LocalPrograms.h"

namespace platform::kde {

class KwinBridge;
class KwinCalls;
struct KwinWindow;
struct WindowReport;

// The script's name in KWin: one per session bus, so a run's leftover is found and replaced.
inline constexpr const char* kBridgeScriptName = "scrollwick-bridge";

struct KdeOptions {
  std::string bus_address;               // empty: the session bus ($DBUS_SESSION_BUS_ADDRESS)
  std::vector<std::string> browsers;     // empty: DefaultBrowserClasses()
  std::chrono::milliseconds wait{1000};  // the longest wait for KWin
  std::vector<std::string> terminals;    // besides DefaultTerminalClasses()
  // Why a browser command pressed no key; none: not told.
  std::function<void(const std::string&)> detail;
  // Hears once that KWin went away, on the desktop's bus thread: it must not call the desktop.
  std::function<void(const std::string&)> lost;
};

class KdeDesktop final : public desktop::DesktopBackend {
 public:
  // Null, with `error` one line beginning "no KWin on the session bus: " when there is no bus or
  // no KWin on it, or KWin will not run the script.
  static std::unique_ptr<KdeDesktop> Open(const KdeOptions& options, std::string& error);
  // Unloads the script.
  ~KdeDesktop() override;
  KdeDesktop(const KdeDesktop&) = delete;
  KdeDesktop& operator=(const KdeDesktop&) = delete;

  int32 CurrentWorkspace() override;
  int32 CountWorkspaces() override;
  void ActivateWorkspace(int32 index) override;

  std::vector<team_id> ListApps() override;
  std::optional<desktop::RunningApp> ActiveApp() override;
  std::optional<desktop::RunningApp> FindApp(team_id team) override;
  std::optional<desktop::RunningApp> FindApp(std::string_view signature) override;

  // The process' windows, most recently active first (those never active since the desktop
  // opened after them, in KWin's order).
  std::vector<int32> WindowTokens(team_id team) override;
  std::optional<desktop::ServerWindow> FindWindow(int32 token) override;
  // Minimises every window of the process that KWin lets be minimised (not its panels), and
  // waits until KWin reports them minimised. `frame` and `zoom` are KWin's animation to choose.
  status_t MinimizeTeam(team_id team, BRect frame, bool zoom) override;

  // Scripting: "Title" and "Frame" of the process' windows by index, in KWin's order. A browser
  // command activates the window (KWin shows its desktop), waits until KWin reports it active,
  // then presses the browser's shortcut through the current event sink; when the window does not
  // become active in time, or no sink takes the keys, nothing is pressed and
  // `KdeOptions::detail` hears why.
  status_t DeliverMessage(team_id team, const BMessage& message, BMessage* reply,
                          bigtime_t reply_timeout) override;

  status_t Launch(const entry_ref& entry) override;
  int RunShellCommand(const char* command_line) override;

  // Whether the active window has a terminal's class. Any thread.
  bool ActiveWindowIsTerminal();

 private:
  KdeDesktop(std::unique_ptr<KwinCalls> calls, std::unique_ptr<KwinBridge> bridge,
             const KdeOptions& options);
  // The latest report's windows, none when KWin is gone.
  WindowReport Report();
  std::vector<desktop::RunningApp> Apps(const WindowReport& report);
  std::vector<const KwinWindow*> WindowsOf(team_id team, const WindowReport& report);
  int32 TokenOf(const std::string& id);
  void Command(const KwinWindow& window, uint32 what);

  std::unique_ptr<KwinCalls> calls_;
  std::unique_ptr<KwinBridge> bridge_;
  const std::vector<std::string> browsers_;
  const std::vector<std::string> terminals_;
  const std::chrono::milliseconds wait_;
  desktop::LocalPrograms programs_;
  const std::function<void(const std::string&)> detail_;

  // KWin's ids are strings; a window's token is the number given to its id when first seen.
  std::mutex tokens_mutex_;
  std::map<std::string, int32> tokens_;
  int32 next_token_ = 1;
};

}  // namespace platform::kde
