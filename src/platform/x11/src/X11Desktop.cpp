/*
 * Presents an X display with an EWMH window manager as workspaces and running applications, one
 * per process. Calls that use the connection take mutex_ and then work through ShowWorkspace,
 * Clients and Apps, which take no lock themselves and so need it held. The list of apps is built
 * afresh from the manager's client list each time it is needed. Launching goes to programs_,
 * outside the lock.
 */
#include "platform/x11/X11Desktop.h"

#include <algorithm>

#include "platform/desktop/LocalPrograms.h"
#include "platform/desktop/WindowClasses.h"

namespace platform::x11 {

using desktop::RunningApp;

std::unique_ptr<X11Desktop> X11Desktop::Open(const X11Options& options, std::string& error) {
  std::unique_ptr<XConnection> connection = XConnection::Open(
      options.display.empty() ? nullptr : options.display.c_str(), error, options.lost);
  if (connection == nullptr) return nullptr;
  const std::string missing = Ewmh(*connection).MissingManager();
  if (!missing.empty()) {
    error = missing;
    return nullptr;
  }
  return std::unique_ptr<X11Desktop>(new X11Desktop(std::move(connection), options));
}

// ewmh_ and keys_ are built on *x_, so x_ has to be initialised before them. The connection is on
// the heap and keeps its address when the pointer is moved.
X11Desktop::X11Desktop(std::unique_ptr<XConnection> connection, const X11Options& options)
    : x_(std::move(connection)),
      ewmh_(*x_),
      keys_(*x_),
      browsers_(options.browsers.empty() ? desktop::DefaultBrowserClasses() : options.browsers),
      terminals_(desktop::TerminalClasses(options.terminals)),
      wait_(options.wait),
      detail_(options.detail) {}

X11Desktop::~X11Desktop() = default;

int32 X11Desktop::CurrentWorkspace() {
  std::lock_guard lock(mutex_);
  return static_cast<int32>(ewmh_.CurrentDesktop().value_or(0));
}

int32 X11Desktop::CountWorkspaces() {
  std::lock_guard lock(mutex_);
  // A manager that reports no count, or 0, still counts as having one workspace.
  return static_cast<int32>(std::max(ewmh_.NumberOfDesktops().value_or(1), 1L));
}

void X11Desktop::ActivateWorkspace(int32 index) {
  std::lock_guard lock(mutex_);
  // Window managers differ on a request out of range (some wrap); it is not made at all.
  if (index < 0 || index >= ewmh_.NumberOfDesktops().value_or(0)) return;
  // Property changes on the root are selected before the request goes out, so that the manager's
  // update of _NET_CURRENT_DESKTOP is reported to this connection; the mask is cleared once the
  // wait is over.
  XSelectInput(x_->display(), x_->root(), PropertyChangeMask);
  x_->DrainEvents();
  ShowWorkspace(index);
  XSelectInput(x_->display(), x_->root(), NoEventMask);
}

bool X11Desktop::ShowWorkspace(long index) {
  x_->SendToRoot(x_->root(), "_NET_CURRENT_DESKTOP", {index, CurrentTime, 0, 0, 0});
  return x_->WaitUntil(wait_, [&] { return ewmh_.CurrentDesktop() == index; });
}

bool X11Desktop::FocusedWindowIsTerminal() {
  std::lock_guard lock(mutex_);
  return ewmh_.FocusedClassIsOneOf(terminals_);
}

std::vector<X11Desktop::Client> X11Desktop::Clients() {
  std::vector<Client> clients;
  for (const Window window : ewmh_.ClientList()) {
    const std::optional<pid_t> pid = ewmh_.ProcessOf(window);
    // A window whose process is unknown is left out, as apps are identified by process id.
    if (!pid) continue;
    clients.push_back({window, *pid, ewmh_.ClassOf(window), ewmh_.IsDock(window)});
  }
  return clients;
}

// A process gets one entry, with the class of its first client in the list. Being a dock goes
// before being a browser, and just the first matching process gets the browser signature: with
// browsers in processes 100 and 200, listed in that order, 200 is named by its class.
std::vector<RunningApp> X11Desktop::Apps() {
  const std::vector<Client> clients = Clients();
  std::vector<RunningApp> apps;
  bool browser_named = false;
  for (const Client& client : clients) {
    const auto team = static_cast<team_id>(client.pid);
    if (std::any_of(apps.begin(), apps.end(),
                    [&](const RunningApp& app) { return app.team == team; })) {
      continue;
    }
    // A dock window anywhere in the process decides, even when the client at hand is an ordinary
    // window.
    const bool dock = std::any_of(clients.begin(), clients.end(), [&](const Client& other) {
      return other.pid == client.pid && other.dock;
    });
    const WindowClass& window_class = client.window_class;
    std::string signature;
    if (dock) {
      signature = desktop::kDeskbarSignature;
    } else if (!browser_named &&
               desktop::ClassIsOneOf(window_class.instance, window_class.name, browsers_)) {
      signature = desktop::kBrowserSignature;
      browser_named = true;
    } else {
      signature = desktop::ClassSignature(window_class.instance, window_class.name);
    }
    apps.push_back({team, std::move(signature)});
  }
  return apps;
}

std::vector<team_id> X11Desktop::ListApps() {
  std::lock_guard lock(mutex_);
  std::vector<team_id> teams;
  for (const RunningApp& app : Apps()) teams.push_back(app.team);
  return teams;
}

std::optional<RunningApp> X11Desktop::ActiveApp() {
  std::lock_guard lock(mutex_);
  const Window active = ewmh_.ActiveWindow();
  if (active == None) return std::nullopt;
  const std::optional<pid_t> pid = ewmh_.ProcessOf(active);
  if (!pid) return std::nullopt;
  // The active window's process may have no window in the client list; then there is no active
  // app.
  for (RunningApp& app : Apps()) {
    if (app.team == static_cast<team_id>(*pid)) return app;
  }
  return std::nullopt;
}

std::optional<RunningApp> X11Desktop::FindApp(team_id team) {
  std::lock_guard lock(mutex_);
  for (RunningApp& app : Apps()) {
    if (app.team == team) return app;
  }
  return std::nullopt;
}

// Two processes of the same class can share a signature; the first in client list order is
// returned.
std::optional<RunningApp> X11Desktop::FindApp(std::string_view signature) {
  std::lock_guard lock(mutex_);
  for (RunningApp& app : Apps()) {
    if (app.signature == signature) return app;
  }
  return std::nullopt;
}

status_t X11Desktop::Launch(const entry_ref& entry) {
  return programs_.Launch(entry);
}

int X11Desktop::RunShellCommand(const char* command_line) {
  return programs_.RunShellCommand(command_line);
}

}  // namespace platform::x11
