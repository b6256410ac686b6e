// A desktop in memory, one implementation of DesktopBackend: the application roster, workspaces,
// window server records and scriptable applications, set up by a host's script or a test. Shell
// commands and launches run on this machine (LocalPrograms), or not at all in a dry run.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/Message.h"
#include "platform/SupportDefs.h"
#include "platform/desktop/DesktopBackend.h"
#include "platform/desktop/ScriptedApplication.h"

namespace platform::desktop {

class DesktopState;

class SimulatedDesktop final : public DesktopBackend {
 public:
  SimulatedDesktop();
  ~SimulatedDesktop() override;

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
  // With dry run on, shell commands and launches are reported but not run: the desktop's own
  // programs are DryRunPrograms instead of LocalPrograms. A host installs its programs apart
  // (platform/control/Backends.h) and does not need this; tests that install the desktop whole do.
  void SetDryRun(bool dry_run);

  // The backend's side; activate_workspace shows only an index in range. Messages to a scripting
  // window that does not answer time out at once rather than after the timeout.
  int32 CurrentWorkspace() override;
  int32 CountWorkspaces() override;
  void ActivateWorkspace(int32 index) override;
  std::vector<team_id> ListApps() override;
  std::optional<RunningApp> ActiveApp() override;
  std::optional<RunningApp> FindApp(team_id team) override;
  std::optional<RunningApp> FindApp(std::string_view signature) override;
  std::vector<int32> WindowTokens(team_id team) override;
  std::optional<ServerWindow> FindWindow(int32 token) override;
  status_t MinimizeTeam(team_id team, BRect frame, bool zoom) override;
  status_t DeliverMessage(team_id team, const BMessage& message, BMessage* reply,
                          bigtime_t reply_timeout) override;
  status_t Launch(const entry_ref& entry) override;
  int RunShellCommand(const char* command_line) override;

  SimulatedDesktop(const SimulatedDesktop&) = delete;
  SimulatedDesktop& operator=(const SimulatedDesktop&) = delete;

 private:
  ProgramsBackend& Programs();

  std::unique_ptr<DesktopState> state_;
};

// The process' simulated desktop, the one scenario scripts and tests set up; like any desktop, the
// platform's calls reach it only once it is installed (platform/control/Backends.h).
SimulatedDesktop& Desktop();

}  // namespace platform::desktop
