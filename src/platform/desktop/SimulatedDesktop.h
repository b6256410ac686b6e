// The desktop the button actions reach, simulated: the application roster, workspaces, window
// server records, scriptable applications and the shell. Hosts and tests set it up here; every
// effect the add-on has on it goes to the observer.
#pragma once

#include <optional>
#include <string>

#include "platform/Message.h"
#include "platform/SupportDefs.h"

namespace platform::desktop {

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

  void SetWorkspaces(int32 count, int32 current);
  // A running application, appended to the roster's list.
  void AddApp(team_id team, const std::string& signature);
  // The application ends: it leaves the roster, its windows go, and it is no longer active.
  void QuitApp(team_id team);
  void SetActiveApp(std::optional<team_id> team);
  // Appends a window to the team's window-server list.
  void AddServerWindow(team_id team, const std::string& name, int32 left, int32 top, int32 right,
                       int32 bottom);
  // Appends a window to the team's scripting windows, index 0 first.
  void AddScriptWindow(team_id team, const std::string& title, BRect frame,
                       ScriptAnswer answer = ScriptAnswer::kNormal);
  // With dry run on, shell commands and launches are reported but not run.
  void SetDryRun(bool dry_run);

  SimulatedDesktop(const SimulatedDesktop&) = delete;
  SimulatedDesktop& operator=(const SimulatedDesktop&) = delete;
};

// The process' desktop.
SimulatedDesktop& Desktop();

}  // namespace platform::desktop
