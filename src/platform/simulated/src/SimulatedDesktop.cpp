#include "platform/desktop/SimulatedDesktop.h"

#include "DesktopState.h"
#include "platform/desktop/DryRunPrograms.h"
#include "platform/desktop/LocalPrograms.h"

namespace platform::desktop {
namespace {

std::optional<RunningApp> Running(const std::optional<AppRecord>& app) {
  if (!app) return std::nullopt;
  return RunningApp{app->team, app->signature};
}

}  // namespace

SimulatedDesktop::SimulatedDesktop() : state_(std::make_unique<DesktopState>()) {}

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

int32 SimulatedDesktop::CurrentWorkspace() {
  return state_->CurrentWorkspace();
}

int32 SimulatedDesktop::CountWorkspaces() {
  return state_->WorkspaceCount();
}

void SimulatedDesktop::ActivateWorkspace(int32 index) {
  state_->ShowWorkspace(index);
}

std::vector<team_id> SimulatedDesktop::ListApps() {
  return state_->ListApps();
}

std::optional<RunningApp> SimulatedDesktop::ActiveApp() {
  return Running(state_->ActiveApp());
}

std::optional<RunningApp> SimulatedDesktop::FindApp(team_id team) {
  return Running(state_->RunningApp(team));
}

std::optional<RunningApp> SimulatedDesktop::FindApp(std::string_view signature) {
  return Running(state_->AppWithSignature(signature));
}

std::vector<int32> SimulatedDesktop::WindowTokens(team_id team) {
  return state_->WindowTokens(team);
}

std::optional<ServerWindow> SimulatedDesktop::FindWindow(int32 token) {
  const std::optional<ServerWindowRecord> window = state_->ServerWindow(token);
  if (!window) return std::nullopt;
  return ServerWindow{window->token, window->team,  window->name,  window->left,
                      window->top,   window->right, window->bottom};
}

status_t SimulatedDesktop::MinimizeTeam(team_id team, BRect, bool) {
  return state_->RunningApp(team).has_value() ? B_OK : B_BAD_TEAM_ID;
}

status_t SimulatedDesktop::DeliverMessage(team_id team, const BMessage& message, BMessage* reply,
                                          bigtime_t) {
  const Delivery delivery = state_->Deliver(team, message);
  if (!delivery.delivered) return B_BAD_PORT_ID;
  if (reply == nullptr) return B_OK;
  if (!delivery.answered) return B_TIMED_OUT;
  *reply = delivery.reply;
  return B_OK;
}

status_t SimulatedDesktop::Launch(const entry_ref& entry) {
  return Programs().Launch(entry);
}

int SimulatedDesktop::RunShellCommand(const char* command_line) {
  return Programs().RunShellCommand(command_line);
}

ProgramsBackend& SimulatedDesktop::Programs() {
  static LocalPrograms local;
  static DryRunPrograms dry_run;
  if (state_->DryRun()) return dry_run;
  return local;
}

SimulatedDesktop& Desktop() {
  static SimulatedDesktop desktop;
  return desktop;
}

}  // namespace platform::desktop
