// sway, or i3, as the add-on's desktop, over the window manager's IPC socket: its workspaces, the
// processes behind its windows as applications, minimising them to the scratchpad, the browser's
// windows with their scripting, and programs started on this machine.
//
// A team is the process of a window (sway's `pid`). i3 names no window's process: there an
// application is the windows of one class (instance and class alike), with a team number of its
// own above every process id. The applications come in the order their first windows were seen
// (windows seen at once in the order sway made them), so moving a window (to the scratchpad, to
// another workspace) does not reorder them, as the tree's order would; each one's signature follows
// platform/desktop/WindowClasses.h with the app id as both instance and class (an X window's own
// instance and class). The workspaces are those get_workspaces reports, the numbered ones by their
// numbers, then the named ones by name.
//
// sway has no minimising: a minimised window goes to the scratchpad, from where `scratchpad show`
// or focusing it brings it back. Every call asks the window manager afresh under one lock; a
// request (a workspace, the scratchpad, focusing a window for a browser command) waits, bounded by
// `SwayOptions::wait`, until the window manager's answers show it done.
//
// When the socket goes away the desktop is one of one workspace and no applications, and its
// requests do nothing; `SwayOptions::lost` hears of it once.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/BrowserWindows.h"
#include "platform/desktop/DesktopBackend.h"
#include "platform/desktop/LocalPrograms.h"
#include "platform/sway/SwayTree.h"

namespace platform::sway {

struct SwayOptions {
  std::string socket;                    // empty: $SWAYSOCK, else $I3SOCK
  std::vector<std::string> browsers;     // empty: DefaultBrowserClasses()
  std::chrono::milliseconds wait{1000};  // the longest wait for the window manager
  std::vector<std::string> terminals;    // besides DefaultTerminalClasses()
  // Why a browser command pressed no key; none: not told.
  std::function<void(const std::string&)> detail;
  // Hears once that the socket went away, on the thread whose call found out, from inside that
  // call: it must not call the desktop.
  std::function<void(const std::string&)> lost;
};

// $SWAYSOCK, else $I3SOCK; empty when neither is set.
std::string IpcSocketFromEnvironment();

class SwayDesktop final : public desktop::DesktopBackend {
 public:
  // Null, with `error` saying why, when no socket is named or the window manager on it does not
  // answer (or is not this user's).
  static std::unique_ptr<SwayDesktop> Open(const SwayOptions& options, std::string& error);
  ~SwayDesktop() override;
  SwayDesktop(const SwayDesktop&) = delete;
  SwayDesktop& operator=(const SwayDesktop&) = delete;

  int32 CurrentWorkspace() override;
  int32 CountWorkspaces() override;
  // Waits until get_workspaces shows the workspace focused.
  void ActivateWorkspace(int32 index) override;

  std::vector<team_id> ListApps() override;
  std::optional<desktop::RunningApp> ActiveApp() override;
  std::optional<desktop::RunningApp> FindApp(team_id team) override;
  std::optional<desktop::RunningApp> FindApp(std::string_view signature) override;

  // The team's windows, most recently focused first (the tree's focus order). A window's frame is
  // its content area grown as platform/desktop/BrowserWindows.h says.
  std::vector<int32> WindowTokens(team_id team) override;
  std::optional<desktop::ServerWindow> FindWindow(int32 token) override;
  // Moves every window of the team but i3's bars to the scratchpad, and waits until the tree shows
  // them there. `frame` and `zoom` ask for an animation, which sway does not have.
  status_t MinimizeTeam(team_id team, BRect frame, bool zoom) override;

  // Scripting: "Title" and "Frame" (the content area) of the team's windows by index, in the order
  // they were seen. A browser command addressed to a window focuses it (sway shows its workspace,
  // and a window in the scratchpad comes out of it), waits until the tree shows it focused, then
  // has the event sink in effect press the browser's shortcut. When the focus does not come within
  // `SwayOptions::wait`, or no sink can press keys, nothing is pressed and `SwayOptions::detail`
  // hears why. Every answer is at once, so `reply_timeout` never runs out.
  status_t DeliverMessage(team_id team, const BMessage& message, BMessage* reply,
                          bigtime_t reply_timeout) override;

  status_t Launch(const entry_ref& entry) override;
  int RunShellCommand(const char* command_line) override;

  // Whether the focused window's app id (or class) is a terminal's: the default ones and
  // `SwayOptions::terminals`. Any thread.
  bool FocusedWindowIsTerminal();

 private:
  // A window of the tree as the desktop knows it: the token it gave it and its team.
  struct Window {
    TreeWindow tree;
    int32 token;
    team_id team;
  };

  SwayDesktop(std::string socket, const SwayOptions& options);
  // The reply's payload; none once the socket is gone (said once through `lost`).
  std::optional<std::string> Ask(uint32_t type, std::string_view payload);
  bool Run(const std::string& command);
  // The windows in the order they were first seen.
  std::vector<Window> Windows();
  std::optional<std::vector<Workspace>> Workspaces();
  std::vector<desktop::RunningApp> Apps(const std::vector<Window>& windows);
  // Asks again, pausing a little longer each time, until `done` or `wait_` has passed.
  bool WaitUntil(const std::function<bool()>& done);
  bool Focus(const Window& window, std::string& why);
  // The command's shortcut once the window has the focus; null, and `detail_` told why, when it
  // has not. `addressed` names the window for what is said later.
  const desktop::BrowserShortcut* Activate(const Window& window, uint32 what,
                                           std::string& addressed);
  // Through the sink in effect, without the lock.
  void Press(const desktop::BrowserShortcut& shortcut, const std::string& addressed);

  std::mutex mutex_;
  const std::string socket_;
  const std::vector<std::string> browsers_;
  const std::vector<std::string> terminals_;
  const std::chrono::milliseconds wait_;
  const std::function<void(const std::string&)> detail_;
  const std::function<void(const std::string&)> lost_;
  bool gone_ = false;
  // Each container's token, given in the order the windows were first seen (the window manager's
  // own ids are addresses on i3, too wide for a token); dropped with the window.
  std::map<int64_t, int32> tokens_;
  int32 next_token_ = 1;
  // i3's applications: a team for each window class, above every process id.
  std::map<std::string, team_id> class_teams_;
  team_id next_class_team_;
  desktop::LocalPrograms programs_;
};

}  // namespace platform::sway
