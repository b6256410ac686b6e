/*
 * Answers questions about workspaces and applications by asking the Shell afresh: no window or
 * workspace state is kept between calls. The queries take mutex_, fetch a list or a workspace pair
 * through bridge_ and derive the answer from that snapshot, with Apps turning windows into
 * applications. mutex_ is not recursive, so code holding it must not call another query that
 * locks. A lost bridge gives empty results, which become workspace 0 of 1 and no applications.
 */
#include "platform/gnome/GnomeDesktop.h"

#include <algorithm>

#include "platform/desktop/WindowClasses.h"
#include "platform/gnome/ShellWindows.h"

namespace platform::gnome {

using desktop::RunningApp;

std::unique_ptr<GnomeDesktop> GnomeDesktop::Open(const GnomeOptions& options, std::string& error) {
  std::unique_ptr<ShellBridge> bridge = ShellBridge::Open(options.bus_address, options.lost, error);
  if (bridge == nullptr) return nullptr;
  return std::unique_ptr<GnomeDesktop>(new GnomeDesktop(std::move(bridge), options));
}

GnomeDesktop::GnomeDesktop(std::unique_ptr<ShellBridge> bridge, const GnomeOptions& options)
    : bridge_(std::move(bridge)),
      browsers_(options.browsers.empty() ? desktop::DefaultBrowserClasses() : options.browsers),
      terminals_(desktop::TerminalClasses(options.terminals)),
      wait_(options.wait),
      detail_(options.detail) {}

GnomeDesktop::~GnomeDesktop() = default;

int32 GnomeDesktop::CurrentWorkspace() {
  std::lock_guard lock(mutex_);
  const std::optional<ShellWorkspaces> workspaces = bridge_->Workspaces();
  return workspaces ? workspaces->active : 0;
}

int32 GnomeDesktop::CountWorkspaces() {
  std::lock_guard lock(mutex_);
  const std::optional<ShellWorkspaces> workspaces = bridge_->Workspaces();
  // At least 1 even if the Shell reports 0, so callers can rely on one workspace existing.
  return workspaces ? std::max(workspaces->count, 1) : 1;
}

void GnomeDesktop::ActivateWorkspace(int32 index) {
  std::lock_guard lock(mutex_);
  const std::optional<ShellWorkspaces> workspaces = bridge_->Workspaces();
  // Checked against a fresh count: with 4 workspaces, 0 to 3 go on and 4 returns before any
  // request is made.
  if (!workspaces || index < 0 || index >= workspaces->count) return;
  if (!bridge_->ActivateWorkspace(index)) return;
  bridge_->WaitUntil(wait_, [&] {
    const std::optional<ShellWorkspaces> now = bridge_->Workspaces();
    return now && now->active == index;
  });
}

bool GnomeDesktop::FocusedWindowIsTerminal() {
  std::lock_guard lock(mutex_);
  const std::optional<ShellWindow> focused = FocusedWindow(bridge_->Windows());
  // The extension reports one class per window, so it stands for both names that ClassIsOneOf
  // takes.
  return focused && desktop::ClassIsOneOf(focused->wm_class, focused->wm_class, terminals_);
}

// One entry per process, named after its oldest window. Only the first browser process gets
// kBrowserSignature, so looking that signature up finds the longest-standing one; a second browser
// keeps its own class. Windows 3 (pid 50), 5 (pid 70) and 8 (pid 50) give the teams 50, 70.
std::vector<RunningApp> GnomeDesktop::Apps(const std::vector<ShellWindow>& windows) {
  std::vector<RunningApp> apps;
  bool browser_named = false;
  for (const ShellWindow& window : InCreationOrder(windows)) {
    if (window.pid <= 0) continue;
    const auto team = static_cast<team_id>(window.pid);
    if (std::any_of(apps.begin(), apps.end(),
                    [&](const RunningApp& app) { return app.team == team; })) {
      continue;
    }
    std::string signature;
    if (!browser_named && desktop::ClassIsOneOf(window.wm_class, window.wm_class, browsers_)) {
      signature = desktop::kBrowserSignature;
      browser_named = true;
    } else {
      signature = desktop::ClassSignature(window.wm_class, window.wm_class);
    }
    apps.push_back({team, std::move(signature)});
  }
  return apps;
}

std::vector<team_id> GnomeDesktop::ListApps() {
  std::lock_guard lock(mutex_);
  std::vector<team_id> teams;
  for (const RunningApp& app : Apps(bridge_->Windows())) teams.push_back(app.team);
  return teams;
}

std::optional<RunningApp> GnomeDesktop::ActiveApp() {
  std::lock_guard lock(mutex_);
  const std::vector<ShellWindow> windows = bridge_->Windows();
  const std::optional<ShellWindow> focused = FocusedWindow(windows);
  if (!focused) return std::nullopt;
  for (RunningApp& app : Apps(windows)) {
    // A focused window without a known process matches nothing here, since Apps skipped it.
    if (app.team == static_cast<team_id>(focused->pid)) return app;
  }
  return std::nullopt;
}

std::optional<RunningApp> GnomeDesktop::FindApp(team_id team) {
  std::lock_guard lock(mutex_);
  for (RunningApp& app : Apps(bridge_->Windows())) {
    if (app.team == team) return app;
  }
  return std::nullopt;
}

std::optional<RunningApp> GnomeDesktop::FindApp(std::string_view signature) {
  std::lock_guard lock(mutex_);
  for (RunningApp& app : Apps(bridge_->Windows())) {
    if (app.signature == signature) return app;
  }
  return std::nullopt;
}

// Takes no lock, as starting a program does not touch the bridge.
status_t GnomeDesktop::Launch(const entry_ref& entry) {
  return programs_.Launch(entry);
}

int GnomeDesktop::RunShellCommand(const char* command_line) {
  return programs_.RunShellCommand(command_line);
}

}  // namespace platform::gnome
