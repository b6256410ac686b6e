/*
 * Keeps the simulated desktop's state in memory: workspaces, running applications, window records
 * and the dry-run switch. Setters and lookups each take the one mutex for their whole body, and
 * lookups return copies, so a result stays usable after the state changes. Applications and
 * windows are separate lists joined only by team number. Removal goes through one helper that
 * clears a team from all of them, reached by quitting directly or by a listing that finds the
 * application marked.
 */
#include "DesktopState.h"

#include <algorithm>

namespace platform::desktop {

void DesktopState::Reset() {
  std::lock_guard lock(mutex_);
  workspace_count_ = 1;
  current_workspace_ = 0;
  apps_.clear();
  active_.reset();
  server_windows_.clear();
  // Tokens start over, so one kept from before the reset can later name a different window.
  next_token_ = 1;
  script_windows_.clear();
  dry_run_ = false;
}

void DesktopState::SetWorkspaces(int32 count, int32 current) {
  std::lock_guard lock(mutex_);
  // The count is settled first because the clamp needs an upper bound of at least 0: count 0 with
  // current 3 gives one workspace and index 0, count 4 with current 9 gives index 3.
  workspace_count_ = std::max<int32>(count, 1);
  current_workspace_ = std::clamp<int32>(current, 0, workspace_count_ - 1);
}

void DesktopState::AddApp(team_id team, const std::string& signature) {
  std::lock_guard lock(mutex_);
  for (AppRecord& app : apps_) {
    if (app.team == team) {
      // Only the signature changes, so a pending quits_after_listing mark survives.
      app.signature = signature;
      return;
    }
  }
  apps_.push_back({team, signature});
}

// Takes no lock itself: the caller must hold mutex_.
void DesktopState::RemoveApp(team_id team) {
  std::erase_if(apps_, [&](const AppRecord& app) { return app.team == team; });
  std::erase_if(server_windows_, [&](const auto& window) { return window.team == team; });
  std::erase_if(script_windows_, [&](const auto& window) { return window.first == team; });
  if (active_ == team) active_.reset();
}

void DesktopState::QuitApp(team_id team) {
  std::lock_guard lock(mutex_);
  RemoveApp(team);
}

void DesktopState::QuitAfterListing(team_id team) {
  std::lock_guard lock(mutex_);
  for (AppRecord& app : apps_) {
    if (app.team == team) app.quits_after_listing = true;
  }
}

void DesktopState::SetActiveApp(std::optional<team_id> team) {
  std::lock_guard lock(mutex_);
  // Stored unchecked. ActiveApp looks the team up when asked, so a team set before it is added
  // becomes active once AddApp runs.
  active_ = team;
}

void DesktopState::AddServerWindow(team_id team, const std::string& name, int32 left, int32 top,
                                   int32 right, int32 bottom) {
  std::lock_guard lock(mutex_);
  server_windows_.push_back({next_token_++, team, name, left, top, right, bottom});
}

void DesktopState::AddScriptWindow(team_id team, const std::string& title, BRect frame,
                                   ScriptAnswer answer) {
  std::lock_guard lock(mutex_);
  script_windows_.push_back({team, {title, frame, answer}});
}

void DesktopState::SetDryRun(bool dry_run) {
  std::lock_guard lock(mutex_);
  dry_run_ = dry_run;
}

bool DesktopState::DryRun() const {
  std::lock_guard lock(mutex_);
  return dry_run_;
}

int32 DesktopState::CurrentWorkspace() const {
  std::lock_guard lock(mutex_);
  return current_workspace_;
}

int32 DesktopState::WorkspaceCount() const {
  std::lock_guard lock(mutex_);
  return workspace_count_;
}

void DesktopState::ShowWorkspace(int32 index) {
  std::lock_guard lock(mutex_);
  // An index out of range leaves the current workspace as it was; with three workspaces, 0 to 2
  // are accepted.
  if (index >= 0 && index < workspace_count_) current_workspace_ = index;
}

std::optional<AppRecord> DesktopState::ActiveApp() const {
  std::lock_guard lock(mutex_);
  if (!active_) return std::nullopt;
  for (const AppRecord& app : apps_) {
    if (app.team == *active_) return app;
  }
  return std::nullopt;
}

std::vector<team_id> DesktopState::ListApps() {
  std::lock_guard lock(mutex_);
  std::vector<team_id> teams;
  // Collected first and removed after the loop, since erasing from apps_ would invalidate the
  // iteration.
  std::vector<team_id> quitting;
  for (const AppRecord& app : apps_) {
    teams.push_back(app.team);
    if (app.quits_after_listing) quitting.push_back(app.team);
  }
  for (team_id team : quitting) RemoveApp(team);
  return teams;
}

std::optional<AppRecord> DesktopState::RunningApp(team_id team) const {
  std::lock_guard lock(mutex_);
  for (const AppRecord& app : apps_) {
    if (app.team == team) return app;
  }
  return std::nullopt;
}

std::optional<AppRecord> DesktopState::AppWithSignature(std::string_view signature) const {
  std::lock_guard lock(mutex_);
  for (const AppRecord& app : apps_) {
    // When several applications share a signature, the one earliest in the roster wins.
    if (app.signature == signature) return app;
  }
  return std::nullopt;
}

std::vector<int32> DesktopState::WindowTokens(team_id team) const {
  std::lock_guard lock(mutex_);
  std::vector<int32> tokens;
  for (const ServerWindowRecord& window : server_windows_) {
    if (window.team == team) tokens.push_back(window.token);
  }
  return tokens;
}

std::optional<ServerWindowRecord> DesktopState::ServerWindow(int32 token) const {
  std::lock_guard lock(mutex_);
  for (const ServerWindowRecord& window : server_windows_) {
    if (window.token == token) return window;
  }
  return std::nullopt;
}

Delivery DesktopState::Deliver(team_id team, const BMessage& message) const {
  std::lock_guard lock(mutex_);
  Delivery delivery;
  const bool running = std::any_of(apps_.begin(), apps_.end(),
                                   [&](const AppRecord& app) { return app.team == team; });
  if (!running) return delivery;
  // These point into script_windows_, so the lock must stay held until AnswerMessage returns. They
  // keep the order of adding, which makes the first window added index 0.
  std::vector<const ScriptWindowRecord*> windows;
  for (const auto& [owner, window] : script_windows_) {
    if (owner == team) windows.push_back(&window);
  }
  delivery.delivered = true;
  delivery.answered = AnswerMessage(message, windows, &delivery.reply);
  return delivery;
}

}  // namespace platform::desktop
