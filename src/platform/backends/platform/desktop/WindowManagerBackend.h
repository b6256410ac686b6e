// The window manager's half of a desktop, for the platform's desktop calls: workspaces, the
// running applications and their windows, minimising, and scripting messages to an application.
// The calls the add-on makes for them (be_roster's queries, BMessenger, current_workspace,
// activate_workspace, do_minimize_team, get_token_list, get_window_info) come here and nowhere
// else. What every desktop shares stays in those calls: checking arguments, filling the add-on's
// structures, and telling the observer about each effect, so a backend only answers questions and
// carries out requests. Running programs is the other half (ProgramsBackend.h).
//
// Threads: every method may be called from any thread, often several at once (each mouse's reader
// thread, and the host's thread through Control), so a backend guards its own state. No method is
// called with a platform lock held, and a backend never calls back into the platform's desktop
// calls. Only DeliverMessage may block, as it says; everything else answers from what the backend
// knows and returns at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Message.h"
#include "platform/SupportDefs.h"

namespace platform::desktop {

// A running application: its team and its signature (a MIME type such as
// "application/x-vnd.Be-NPOS").
struct RunningApp {
  team_id team = -1;
  std::string signature;
};

// One of the window server's windows.
struct ServerWindow {
  int32 token = 0;  // the server's id for it, unique while the window exists
  team_id team = -1;
  std::string name;
  int32 left = 0, top = 0, right = 0, bottom = 0;  // the frame in screen coordinates
};

class WindowManagerBackend {
 public:
  virtual ~WindowManagerBackend() = default;

  // Workspaces, numbered from 0.
  virtual int32 CurrentWorkspace() = 0;
  // At least 1.
  virtual int32 CountWorkspaces() = 0;
  // Shows workspace `index`; an index below 0 or past the last changes nothing. Returns once the
  // request is made, without waiting for it to be shown.
  virtual void ActivateWorkspace(int32 index) = 0;

  // The running applications' teams, in the desktop's order (the order of launch, oldest first).
  virtual std::vector<team_id> ListApps() = 0;
  // The application that has the focus; nullopt when none has.
  virtual std::optional<RunningApp> ActiveApp() = 0;
  // nullopt when the team does not run.
  virtual std::optional<RunningApp> FindApp(team_id team) = 0;
  // The first running application in list order whose signature is exactly `signature`; nullopt
  // when none runs.
  virtual std::optional<RunningApp> FindApp(std::string_view signature) = 0;

  // The tokens of the team's windows in the server's order; empty when it has none (or does not
  // run).
  virtual std::vector<int32> WindowTokens(team_id team) = 0;
  // nullopt for a token the server does not know (any more).
  virtual std::optional<ServerWindow> FindWindow(int32 token) = 0;
  // Minimises every window of the team; with `zoom`, they are seen shrinking towards `frame`.
  // B_OK when the team runs (even with no window), B_BAD_TEAM_ID when it does not. Returns once
  // the request is made.
  virtual status_t MinimizeTeam(team_id team, BRect frame, bool zoom) = 0;

  // Delivers a scripting message to the running application `team`. With `reply` null nothing is
  // waited for: B_OK once delivered, and any answer is dropped. With `reply`, blocks until the
  // application answers or `reply_timeout` (microseconds, B_INFINITE_TIMEOUT for no limit) has
  // passed: B_OK with the answer in `reply`, B_TIMED_OUT when none came (the message was delivered;
  // `reply` is left as it was). B_BAD_PORT_ID when the team does not run, and nothing was
  // delivered; any other error means the same.
  virtual status_t DeliverMessage(team_id team, const BMessage& message, BMessage* reply,
                                  bigtime_t reply_timeout) = 0;
};

// The window manager the platform's calls reach, as the host installed it
// (platform/control/Backends.h). While none is, every call fails as a window manager's failing
// call does: no workspace but the first, no application and no window, B_BAD_TEAM_ID from
// MinimizeTeam and B_BAD_PORT_ID from DeliverMessage.
WindowManagerBackend& CurrentWindowManager();

}  // namespace platform::desktop
