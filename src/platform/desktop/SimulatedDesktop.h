// The desktop the button actions reach, simulated: the application roster, workspaces, window
// server records, scriptable applications and the shell. Hosts and tests set it up here; every
// effect the add-on has on it goes to the observer.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/Message.h"
#include "platform/SupportDefs.h"

namespace platform::desktop {

class DesktopState;

// How a scripting window answers B_GET_PROPERTY.
enum class ScriptAnswer {
  kNormal,    // with a "result"
  kNoResult,  // with a reply that has no "result"
  kNoReply,   // not at all: every query to it times out
};

class SimulatedDesktop {
 public:
  SimulatedDesktop();
  ~SimulatedDesktop();

  // Back to an empty desktop: one workspace, no applications, shell commands run for real.
  void Reset();

  // At least one workspace; `current` is brought into 0 to count - 1. activate_workspace shows only
  // an index in that range, and reports every index it is given.
  void SetWorkspaces(int32 count, int32 current);
  // A running application, appended to the roster's list; a team already running keeps its place
  // and takes the new signature.
  void AddApp(team_id team, const std::string& signature);
  // The application ends: it leaves the roster, its windows go, and it is no longer active.
  void QuitApp(team_id team);
  // The active application, if any; a team that is not running counts as none.
  void SetActiveApp(std::optional<team_id> team);
  // The application stays until the roster next lists the running applications, and ends right
  // after that list is made: it is listed, but asking for it then fails.
  void QuitAfterListing(team_id team);
  // Appends a window to the team's window-server list.
  void AddServerWindow(team_id team, const std::string& name, int32 left, int32 top, int32 right,
                       int32 bottom);
  // Appends a window to the team's scripting windows, index 0 first.
  void AddScriptWindow(team_id team, const std::string& title, BRect frame,
                       ScriptAnswer answer = ScriptAnswer::kNormal);
  // With dry run on, shell commands and launches are reported but not run.
  void SetDryRun(bool dry_run);

  // What the platform calls read and change (DesktopState.h).
  DesktopState& State() { return *state_; }

  SimulatedDesktop(const SimulatedDesktop&) = delete;
  SimulatedDesktop& operator=(const SimulatedDesktop&) = delete;

 private:
  std::unique_ptr<DesktopState> state_;
};

// The process' desktop.
SimulatedDesktop& Desktop();

}  // namespace platform::desktop
