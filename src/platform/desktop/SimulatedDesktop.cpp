/*
 * Forwards calls unchanged to the DesktopState it owns, so range checks and rules live there.
 * Platform calls reach the same object through State() and see what was set up here.
 */
#include "platform/desktop/SimulatedDesktop.h"

#include "platform/desktop/DesktopState.h"

namespace platform::desktop {

SimulatedDesktop::SimulatedDesktop() : state_(std::make_unique<DesktopState>()) {}

// Defined here because unique_ptr needs the complete DesktopState to delete it, and the header
// only declares that class.
SimulatedDesktop::~SimulatedDesktop() = default;

void SimulatedDesktop::Reset() {
  state_->Reset();
}

void SimulatedDesktop::SetWorkspaces(int32 count, int32 current) {
  state_->SetWorkspaces(count, current);
}

void SimulatedDesktop::AddApp(team_id team, const std::string& signature) {
  state_->AddApp(team, signature);
}

void SimulatedDesktop::QuitApp(team_id team) {
  state_->QuitApp(team);
}

void SimulatedDesktop::SetActiveApp(std::optional<team_id> team) {
  state_->SetActiveApp(team);
}

void SimulatedDesktop::QuitAfterListing(team_id team) {
  state_->QuitAfterListing(team);
}

void SimulatedDesktop::AddServerWindow(team_id team, const std::string& name, int32 left, int32 top,
                                       int32 right, int32 bottom) {
  state_->AddServerWindow(team, name, left, top, right, bottom);
}

void SimulatedDesktop::AddScriptWindow(team_id team, const std::string& title, BRect frame,
                                       ScriptAnswer answer) {
  state_->AddScriptWindow(team, title, frame, answer);
}

void SimulatedDesktop::SetDryRun(bool dry_run) {
  state_->SetDryRun(dry_run);
}

// Built on the first call and then shared by the whole process, so what one test sets up stays
// until Reset().
SimulatedDesktop& Desktop() {
  static SimulatedDesktop desktop;
  return desktop;
}

}  // namespace platform::desktop
