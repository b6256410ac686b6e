/*
 * Answers the desktop's questions by asking sway or i3 afresh over its IPC socket, keeping between
 * calls only the tokens, the class teams and whether the socket is gone. An application query
 * locks mutex_, reads the tree through Windows, and has Apps fold those windows into one
 * application per team; workspace calls go through Workspaces instead. Requests after Open pass
 * through Ask, which latches gone_ at the first failure. The private helpers expect mutex_ to be
 * held, and as it is not recursive, a method holding it must not call a public one that locks.
 */
#include "platform/sway/SwayDesktop.h"

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "platform/desktop/I3Ipc.h"
#include "platform/desktop/WindowClasses.h"

namespace platform::sway {
namespace {

using desktop::RunningApp;

// Above the kernel's largest process id (2^22), so i3's class teams meet no process.
constexpr team_id kFirstClassTeam = team_id{1} << 30;

}  // namespace

std::string IpcSocketFromEnvironment() {
  for (const char* name : {"SWAYSOCK", "I3SOCK"}) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset, so an empty $SWAYSOCK falls through to
    // $I3SOCK.
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

std::unique_ptr<SwayDesktop> SwayDesktop::Open(const SwayOptions& options, std::string& error) {
  const std::string socket = options.socket.empty() ? IpcSocketFromEnvironment() : options.socket;
  if (socket.empty()) {
    error = "neither $SWAYSOCK nor $I3SOCK is set: no sway or i3 to ask (run inside the session)";
    return nullptr;
  }
  // Asked once before any object exists, so a socket that does not answer gives null rather than a
  // desktop that is gone from the start.
  const std::optional<std::string> reply =
      desktop::I3IpcRequest(socket, desktop::kI3IpcGetWorkspaces, "", error);
  if (!reply) return nullptr;
  if (!ParseWorkspaces(*reply)) {
    error = "the window manager on " + socket + " answers get_workspaces with no list";
    return nullptr;
  }
  return std::unique_ptr<SwayDesktop>(new SwayDesktop(socket, options));
}

SwayDesktop::SwayDesktop(std::string socket, const SwayOptions& options)
    : socket_(std::move(socket)),
      browsers_(options.browsers.empty() ? desktop::DefaultBrowserClasses() : options.browsers),
      terminals_(desktop::TerminalClasses(options.terminals)),
      wait_(options.wait),
      detail_(options.detail),
      lost_(options.lost),
      next_class_team_(kFirstClassTeam) {}

SwayDesktop::~SwayDesktop() = default;

std::optional<std::string> SwayDesktop::Ask(uint32_t type, std::string_view payload) {
  if (gone_) return std::nullopt;
  std::string why;
  std::optional<std::string> reply = desktop::I3IpcRequest(socket_, type, payload, why, wait_);
  if (!reply) {
    // Set for good, before lost_ runs: later calls return at the top without touching the socket,
    // so lost_ is heard once. The caller still holds mutex_ here, so a lost_ that called a locking
    // method would deadlock.
    gone_ = true;
    if (lost_) lost_("the window manager went away: " + why);
  }
  return reply;
}

bool SwayDesktop::Run(const std::string& command) {
  const std::optional<std::string> reply = Ask(desktop::kI3IpcRunCommand, command);
  std::string why;
  // False both when the socket is gone and when a command was refused; the reason is dropped.
  return reply && CommandsSucceeded(*reply, why);
}

bool SwayDesktop::WaitUntil(const std::function<bool()>& done) {
  // RUN_COMMAND answers once the command is carried out, so the first look mostly finds it done;
  // a window manager that is slower to show it is asked again after ever longer pauses.
  const auto deadline = std::chrono::steady_clock::now() + wait_;
  // The pauses run 1, 2, 4, 8, 16, 32, then 50 ms, each cut to the time left before the deadline.
  std::chrono::milliseconds pause{1};
  while (!done()) {
    const auto now = std::chrono::steady_clock::now();
    // Checked after done(), so even a wait of 0 looks once; gone_ ends the wait early, as no later
    // answer can come.
    if (gone_ || now >= deadline) return false;
    std::this_thread::sleep_for(
        std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
  return true;
}

std::optional<std::vector<Workspace>> SwayDesktop::Workspaces() {
  const std::optional<std::string> reply = Ask(desktop::kI3IpcGetWorkspaces, "");
  if (!reply) return std::nullopt;
  return ParseWorkspaces(*reply);
}

int32 SwayDesktop::CurrentWorkspace() {
  std::lock_guard lock(mutex_);
  const std::optional<std::vector<Workspace>> workspaces = Workspaces();
  if (!workspaces) return 0;
  const auto focused = std::find_if(workspaces->begin(), workspaces->end(),
                                    [](const Workspace& workspace) { return workspace.focused; });
  // The index is the place in the sorted list, not sway's number: with workspaces 1, 3 and "mail"
  // and 3 focused, the result is 1.
  return focused == workspaces->end() ? 0 : static_cast<int32>(focused - workspaces->begin());
}

int32 SwayDesktop::CountWorkspaces() {
  std::lock_guard lock(mutex_);
  const std::optional<std::vector<Workspace>> workspaces = Workspaces();
  return workspaces ? std::max(static_cast<int32>(workspaces->size()), 1) : 1;
}

void SwayDesktop::ActivateWorkspace(int32 index) {
  std::lock_guard lock(mutex_);
  const std::optional<std::vector<Workspace>> workspaces = Workspaces();
  if (!workspaces || index < 0 || static_cast<size_t>(index) >= workspaces->size()) return;
  const Workspace wanted = (*workspaces)[static_cast<size_t>(index)];
  if (wanted.focused || !Run(ShowWorkspaceCommand(wanted))) return;
  WaitUntil([&] {
    const std::optional<std::vector<Workspace>> now = Workspaces();
    return now && std::any_of(now->begin(), now->end(), [&](const Workspace& workspace) {
             // Compared by name, not by index: leaving an empty workspace makes the window manager
             // remove it, which can shift the indexes.
             return workspace.focused && workspace.name == wanted.name;
           });
  });
}

std::vector<SwayDesktop::Window> SwayDesktop::Windows() {
  const std::optional<std::string> reply = Ask(desktop::kI3IpcGetTree, "");
  std::optional<std::vector<TreeWindow>> tree;
  if (reply) tree = ParseTree(*reply);
  // Without a readable tree the list is empty and the erase below drops every token; next_token_
  // is never turned back, so those numbers are not given out again.
  if (!tree) tree.emplace();
  std::erase_if(tokens_, [&](const auto& entry) {
    return std::none_of(tree->begin(), tree->end(),
                        [&](const TreeWindow& window) { return window.id == entry.first; });
  });
  // Windows new since the last look take their tokens in the order sway made them (it numbers
  // its containers so); i3's ids are addresses, which keep some order of their own.
  std::vector<int64_t> fresh;
  for (const TreeWindow& view : *tree) {
    if (!tokens_.contains(view.id)) fresh.push_back(view.id);
  }
  std::sort(fresh.begin(), fresh.end());
  for (const int64_t id : fresh) tokens_.emplace(id, next_token_++);
  std::vector<Window> windows;
  for (TreeWindow& view : *tree) {
    const auto token = tokens_.find(view.id);
    team_id team;
    if (view.pid) {
      team = static_cast<team_id>(*view.pid);
    } else {
      // The first instance and class pair gets 1073741824, the next new pair 1073741825. Entries
      // are never erased, so a class keeps its team after its last window closes. The newline
      // keeps the two names apart in the key.
      const auto [entry, added] =
          class_teams_.try_emplace(view.instance + '\n' + view.app_id, next_class_team_);
      if (added) ++next_class_team_;
      team = entry->second;
    }
    windows.push_back({std::move(view), token->second, team});
  }
  // First-seen order, which Apps relies on both for the order of the applications and for which
  // window stands for its team.
  std::sort(windows.begin(), windows.end(),
            [](const Window& a, const Window& b) { return a.token < b.token; });
  return windows;
}

// The first window of each team gives its signature. A dock window anywhere in the team outranks
// the class. Only the first browser application gets kBrowserSignature; a second browser running
// beside it gets its class signature.
std::vector<RunningApp> SwayDesktop::Apps(const std::vector<Window>& windows) {
  std::vector<RunningApp> apps;
  bool browser_named = false;
  for (const Window& window : windows) {
    if (std::any_of(apps.begin(), apps.end(),
                    [&](const RunningApp& app) { return app.team == window.team; })) {
      continue;
    }
    const bool dock = std::any_of(windows.begin(), windows.end(), [&](const Window& other) {
      return other.team == window.team && other.tree.dock;
    });
    const TreeWindow& view = window.tree;
    std::string signature;
    if (dock) {
      signature = desktop::kDeskbarSignature;
    } else if (!browser_named && desktop::ClassIsOneOf(view.instance, view.app_id, browsers_)) {
      signature = desktop::kBrowserSignature;
      browser_named = true;
    } else {
      signature = desktop::ClassSignature(view.instance, view.app_id);
    }
    apps.push_back({window.team, std::move(signature)});
  }
  return apps;
}

std::vector<team_id> SwayDesktop::ListApps() {
  std::lock_guard lock(mutex_);
  std::vector<team_id> teams;
  for (const RunningApp& app : Apps(Windows())) teams.push_back(app.team);
  return teams;
}

std::optional<RunningApp> SwayDesktop::ActiveApp() {
  std::lock_guard lock(mutex_);
  // One snapshot serves both the focus search and Apps, so the two cannot disagree.
  const std::vector<Window> windows = Windows();
  const auto focused = std::find_if(windows.begin(), windows.end(),
                                    [](const Window& window) { return window.tree.focused; });
  if (focused == windows.end()) return std::nullopt;
  for (RunningApp& app : Apps(windows)) {
    if (app.team == focused->team) return app;
  }
  return std::nullopt;
}

std::optional<RunningApp> SwayDesktop::FindApp(team_id team) {
  std::lock_guard lock(mutex_);
  for (RunningApp& app : Apps(Windows())) {
    if (app.team == team) return app;
  }
  return std::nullopt;
}

std::optional<RunningApp> SwayDesktop::FindApp(std::string_view signature) {
  std::lock_guard lock(mutex_);
  for (RunningApp& app : Apps(Windows())) {
    if (app.signature == signature) return app;
  }
  return std::nullopt;
}

bool SwayDesktop::FocusedWindowIsTerminal() {
  std::lock_guard lock(mutex_);
  for (const Window& window : Windows()) {
    if (window.tree.focused) {
      return desktop::ClassIsOneOf(window.tree.instance, window.tree.app_id, terminals_);
    }
  }
  return false;
}

// Takes no lock and sends no IPC request, so it neither waits behind one nor depends on the
// socket.
status_t SwayDesktop::Launch(const entry_ref& entry) {
  return programs_.Launch(entry);
}

int SwayDesktop::RunShellCommand(const char* command_line) {
  return programs_.RunShellCommand(command_line);
}

}  // namespace platform::sway
