#include "platform/kde/KdeDesktop.h"

#include <algorithm>

#include <fmt/format.h>

#include "BridgeScript.h"
#include "KwinBridge.h"
#include "KwinCalls.h"
#include "ScriptFile.h"
#include "WindowReport.h"
#include "platform/desktop/WindowClasses.h"

namespace platform::kde {

using desktop::RunningApp;

namespace {

constexpr const char* kNoKwin = "no KWin on the session bus: ";

// Loads and runs the bridge script, and waits for its first report; false with `error`.
bool StartScript(KwinCalls& calls, KwinBridge& bridge, std::chrono::milliseconds wait,
                 std::string& error) {
  if (!IsUniqueBusName(bridge.Name())) {
    error = fmt::format("the bus gave this connection the odd name \"{}\"", bridge.Name());
    return false;
  }
  std::unique_ptr<ScriptFile> file =
      ScriptFile::Write(BridgeScript(bridge.Name()), calls.KwinUser(), error);
  if (file == nullptr) return false;
  const std::optional<int> id = calls.LoadScript(file->Path(), kBridgeScriptName, error);
  if (!id) return false;
  if (!calls.RunScript(*id, error)) return false;
  if (!bridge.WaitUntil(wait, [](const WindowReport&) { return true; })) {
    error =
        fmt::format("KWin ran the script, but it reported no windows within {} ms", wait.count());
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<KdeDesktop> KdeDesktop::Open(const KdeOptions& options, std::string& error) {
  std::unique_ptr<KwinCalls> calls = KwinCalls::Open(options.bus_address, error);
  if (calls == nullptr) {
    error = kNoKwin + error;
    return nullptr;
  }
  std::unique_ptr<KwinBridge> bridge =
      KwinBridge::Open(options.bus_address, calls->KwinName(), options.lost, error);
  if (bridge == nullptr) {
    error = kNoKwin + error;
    return nullptr;
  }
  // A run that ended without its destructor left its script running, calling a name gone.
  calls->UnloadScript(kBridgeScriptName);
  if (!StartScript(*calls, *bridge, options.wait, error)) {
    calls->UnloadScript(kBridgeScriptName);
    error = kNoKwin + error;
    return nullptr;
  }
  return std::unique_ptr<KdeDesktop>(new KdeDesktop(std::move(calls), std::move(bridge), options));
}

KdeDesktop::KdeDesktop(std::unique_ptr<KwinCalls> calls, std::unique_ptr<KwinBridge> bridge,
                       const KdeOptions& options)
    : calls_(std::move(calls)),
      bridge_(std::move(bridge)),
      browsers_(options.browsers.empty() ? desktop::DefaultBrowserClasses() : options.browsers),
      terminals_(desktop::TerminalClasses(options.terminals)),
      wait_(options.wait),
      detail_(options.detail) {}

KdeDesktop::~KdeDesktop() {
  // First, so the script stops calling; the bridge then ends its thread.
  if (!bridge_->Lost()) calls_->UnloadScript(kBridgeScriptName);
}

int32 KdeDesktop::CurrentWorkspace() {
  if (bridge_->Lost()) return 0;
  const std::vector<std::string> ids = calls_->Desktops();
  const std::optional<std::string> current = calls_->CurrentDesktop();
  const auto at = std::find(ids.begin(), ids.end(), current.value_or(""));
  return at == ids.end() ? 0 : static_cast<int32>(at - ids.begin());
}

int32 KdeDesktop::CountWorkspaces() {
  if (bridge_->Lost()) return 1;
  return std::max<int32>(static_cast<int32>(calls_->Desktops().size()), 1);
}

void KdeDesktop::ActivateWorkspace(int32 index) {
  if (bridge_->Lost()) return;
  const std::vector<std::string> ids = calls_->Desktops();
  // KWin wraps around when told to; a request out of range is not made at all.
  if (index < 0 || index >= static_cast<int32>(ids.size())) return;
  // KWin has switched when the property's Set returns.
  calls_->ShowDesktop(ids[static_cast<size_t>(index)]);
}

WindowReport KdeDesktop::Report() {
  if (bridge_->Lost()) return {};
  WindowReport report = bridge_->Latest().value_or(WindowReport{});
  // A process KWin cannot tell (its own windows) belongs to no team.
  std::erase_if(report.windows, [](const KwinWindow& window) { return window.pid <= 0; });
  std::lock_guard lock(tokens_mutex_);
  std::erase_if(tokens_, [&](const auto& entry) {
    return std::none_of(report.windows.begin(), report.windows.end(),
                        [&](const KwinWindow& window) { return window.id == entry.first; });
  });
  return report;
}

int32 KdeDesktop::TokenOf(const std::string& id) {
  std::lock_guard lock(tokens_mutex_);
  const auto [entry, added] = tokens_.try_emplace(id, next_token_);
  if (added) ++next_token_;
  return entry->second;
}

std::vector<RunningApp> KdeDesktop::Apps(const WindowReport& report) {
  std::vector<RunningApp> apps;
  bool browser_named = false;
  for (const KwinWindow& window : report.windows) {
    const auto team = static_cast<team_id>(window.pid);
    if (std::any_of(apps.begin(), apps.end(),
                    [&](const RunningApp& app) { return app.team == team; })) {
      continue;
    }
    const bool shell =
        std::any_of(report.windows.begin(), report.windows.end(),
                    [&](const KwinWindow& other) { return other.pid == window.pid && other.dock; });
    std::string signature;
    if (shell) {
      signature = desktop::kDeskbarSignature;
    } else if (!browser_named &&
               desktop::ClassIsOneOf(window.instance, window.window_class, browsers_)) {
      signature = desktop::kBrowserSignature;
      browser_named = true;
    } else {
      signature = desktop::ClassSignature(window.instance, window.window_class);
    }
    apps.push_back({team, std::move(signature)});
  }
  return apps;
}

std::vector<team_id> KdeDesktop::ListApps() {
  std::vector<team_id> teams;
  for (const RunningApp& app : Apps(Report())) teams.push_back(app.team);
  return teams;
}

std::optional<RunningApp> KdeDesktop::ActiveApp() {
  const WindowReport report = Report();
  for (const KwinWindow& window : report.windows) {
    if (window.id != report.active) continue;
    for (RunningApp& app : Apps(report)) {
      if (app.team == static_cast<team_id>(window.pid)) return app;
    }
  }
  return std::nullopt;
}

std::optional<RunningApp> KdeDesktop::FindApp(team_id team) {
  for (RunningApp& app : Apps(Report())) {
    if (app.team == team) return app;
  }
  return std::nullopt;
}

std::optional<RunningApp> KdeDesktop::FindApp(std::string_view signature) {
  for (RunningApp& app : Apps(Report())) {
    if (app.signature == signature) return app;
  }
  return std::nullopt;
}

bool KdeDesktop::ActiveWindowIsTerminal() {
  const WindowReport report = Report();
  return std::any_of(report.windows.begin(), report.windows.end(), [&](const KwinWindow& window) {
    return window.id == report.active &&
           desktop::ClassIsOneOf(window.instance, window.window_class, terminals_);
  });
}

status_t KdeDesktop::Launch(const entry_ref& entry) {
  return programs_.Launch(entry);
}

int KdeDesktop::RunShellCommand(const char* command_line) {
  return programs_.RunShellCommand(command_line);
}

}  // namespace platform::kde
