// What the simulated desktop holds, behind one lock: workspaces, running applications, the window
// server's records and the applications' scripting windows.
//
// The control API (SimulatedDesktop) changes it and the platform calls the add-on makes read it.
// Every method locks for itself and never calls out while locked, so the observer is always called
// with the lock free.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Message.h"
#include "platform/SupportDefs.h"
#include "platform/desktop/ScriptedApplication.h"
#include "platform/desktop/SimulatedDesktop.h"

namespace platform::desktop {

struct AppRecord {
  team_id team;
  std::string signature;
  bool quits_after_listing = false;
};

struct ServerWindowRecord {
  int32 token;
  team_id team;
  std::string name;
  int32 left, top, right, bottom;
};

// What a message to an application brought back.
struct Delivery {
  bool delivered = false;  // false when the application no longer runs
  bool answered = false;   // false when the addressed window never answers
  BMessage reply;
};

class DesktopState {
 public:
  void Reset();

  void SetWorkspaces(int32 count, int32 current);
  void AddApp(team_id team, const std::string& signature);
  void QuitApp(team_id team);
  void QuitAfterListing(team_id team);
  void SetActiveApp(std::optional<team_id> team);
  void AddServerWindow(team_id team, const std::string& name, int32 left, int32 top, int32 right,
                       int32 bottom);
  void AddScriptWindow(team_id team, const std::string& title, BRect frame, ScriptAnswer answer);
  void SetDryRun(bool dry_run);

  bool DryRun() const;
  int32 CurrentWorkspace() const;
  int32 WorkspaceCount() const;
  // Shows the workspace when it exists; an index outside the range changes nothing.
  void ShowWorkspace(int32 index);

  std::optional<AppRecord> ActiveApp() const;
  // The running teams in list order. Applications marked to quit after listing end right after.
  std::vector<team_id> ListApps();
  std::optional<AppRecord> RunningApp(team_id team) const;
  // The first running application in list order with exactly this signature.
  std::optional<AppRecord> AppWithSignature(std::string_view signature) const;

  std::vector<int32> WindowTokens(team_id team) const;
  std::optional<ServerWindowRecord> ServerWindow(int32 token) const;

  // Hands a message to the running application `team` and takes its answer.
  Delivery Deliver(team_id team, const BMessage& message) const;

 private:
  void RemoveApp(team_id team);

  mutable std::mutex mutex_;
  int32 workspace_count_ = 1;
  int32 current_workspace_ = 0;
  std::vector<AppRecord> apps_;
  std::optional<team_id> active_;
  std::vector<ServerWindowRecord> server_windows_;
  int32 next_token_ = 1;
  std::vector<std::pair<team_id, ScriptWindowRecord>> script_windows_;
  bool dry_run_ = false;
};

}  // namespace platform::desktop
