/*
 * Answers the desktop interface from the connection's toplevel list and turns browser commands
 * into an activation followed by a key press. Questions go through ToplevelConnection::Read, which
 * runs a short function under the connection's lock and returns a copy. Such a function must not
 * call the connection again, as that would take the same lock twice. MinimizeTeam and
 * DeliverMessage first copy what they need and then send requests with the lock free, so a window
 * may close in between.
 */
#include "platform/wlroots/WlrootsDesktop.h"

#include <fmt/format.h>

#include "ToplevelConnection.h"
#include "platform/EventSink.h"
#include "platform/desktop/BrowserWindows.h"

namespace platform::wlroots {

using desktop::RunningApp;

// The connection hands over its own error text, and the desktop is only made around one that is
// open.
std::unique_ptr<WlrootsDesktop> WlrootsDesktop::Open(const WlrootsOptions& options,
                                                     std::string& error) {
  std::unique_ptr<ToplevelConnection> connection =
      ToplevelConnection::Open({options.display, options.browsers, options.lost}, error);
  if (connection == nullptr) return nullptr;
  return std::unique_ptr<WlrootsDesktop>(new WlrootsDesktop(std::move(connection), options));
}

WlrootsDesktop::WlrootsDesktop(std::unique_ptr<ToplevelConnection> connection,
                               const WlrootsOptions& options)
    : connection_(std::move(connection)), wait_(options.wait), detail_(options.detail) {}

WlrootsDesktop::~WlrootsDesktop() = default;

int32 WlrootsDesktop::CurrentWorkspace() {
  return 0;
}

int32 WlrootsDesktop::CountWorkspaces() {
  return 1;
}

void WlrootsDesktop::ActivateWorkspace(int32) {}

std::vector<team_id> WlrootsDesktop::ListApps() {
  return connection_->Read([](const Toplevels& toplevels) {
    std::vector<team_id> teams;
    for (const RunningApp& app : toplevels.Apps()) teams.push_back(app.team);
    return teams;
  });
}

std::optional<RunningApp> WlrootsDesktop::ActiveApp() {
  return connection_->Read([](const Toplevels& toplevels) { return toplevels.ActiveApp(); });
}

// Searches the applications that have a toplevel now; a team whose last window closed is not
// found, though its number stays reserved.
std::optional<RunningApp> WlrootsDesktop::FindApp(team_id team) {
  return connection_->Read([&](const Toplevels& toplevels) -> std::optional<RunningApp> {
    for (RunningApp& app : toplevels.Apps()) {
      if (app.team == team) return app;
    }
    return std::nullopt;
  });
}

std::optional<RunningApp> WlrootsDesktop::FindApp(std::string_view signature) {
  return connection_->Read([&](const Toplevels& toplevels) -> std::optional<RunningApp> {
    for (RunningApp& app : toplevels.Apps()) {
      if (app.signature == signature) return app;
    }
    return std::nullopt;
  });
}

std::vector<int32> WlrootsDesktop::WindowTokens(team_id team) {
  return connection_->Read([&](const Toplevels& toplevels) { return toplevels.RecentFirst(team); });
}

std::optional<desktop::ServerWindow> WlrootsDesktop::FindWindow(int32 token) {
  // Fetched before Read, not inside it, because Area locks the same mutex.
  const desktop::ContentArea area = connection_->Area();
  return connection_->Read([&](const Toplevels& toplevels) -> std::optional<desktop::ServerWindow> {
    const std::optional<Toplevel> toplevel = toplevels.Find(token);
    if (!toplevel) return std::nullopt;
    // The team can be dereferenced unchecked: the toplevel was just found under this same lock.
    return desktop::WindowRecord(token, *toplevels.TeamOf(token), toplevel->title, area);
  });
}

// A team without toplevels is reported as a bad team, which is also the answer for every team once
// the compositor is gone.
status_t WlrootsDesktop::MinimizeTeam(team_id team, BRect, bool) {
  const std::vector<int32> tokens = WindowTokens(team);
  if (tokens.empty()) return B_BAD_TEAM_ID;
  // A compositor that does not minimise them in time is left to it; the team runs either way.
  connection_->Minimize(tokens, wait_);
  return B_OK;
}

// Works on a copy of the team's windows in order of appearance. `scripted` is built in step with
// `windows`, so the index that AnswerWindows returns picks the right token. B_OK says only that
// the message was handled; a command that pressed no key is told through detail_.
status_t WlrootsDesktop::DeliverMessage(team_id team, const BMessage& message, BMessage* reply,
                                        bigtime_t) {
  const std::vector<Toplevel> windows =
      connection_->Read([&](const Toplevels& toplevels) { return toplevels.OfTeam(team); });
  if (windows.empty()) return B_BAD_PORT_ID;
  const desktop::ContentArea area = connection_->Area();
  std::vector<desktop::ScriptedWindow> scripted;
  for (const Toplevel& window : windows) scripted.push_back({window.title, area});
  if (const auto commanded = desktop::AnswerWindows(message, scripted, reply)) {
    Command(windows[*commanded].token, *commanded, message.what);
  }
  return B_OK;
}

// A code without a browser shortcut is ignored before anything is activated. The shortcut goes to
// whatever window has the keyboard, so activation has to be confirmed first.
void WlrootsDesktop::Command(int32 token, size_t index, uint32 what) {
  const desktop::BrowserShortcut* shortcut = desktop::BrowserShortcutFor(what);
  if (shortcut == nullptr) return;
  // With index 0 and a wait of 1000 ms, a failed activation reads "browser window 0: it was not
  // activated within 1000 ms; ... not pressed", with the shortcut's name in the gap.
  const auto tell = [&](const std::string& why) {
    if (detail_) {
      detail_(fmt::format("browser window {}: {}; {} not pressed", index, why, shortcut->name));
    }
  };
  std::string why;
  if (!connection_->Activate(token, wait_, why)) {
    // A key pressed anyway would reach whichever window is active; after a lost connection there
    // is nothing to tell.
    if (!connection_->Lost()) tell(fmt::format("{} within {} ms", why, wait_.count()));
    return;
  }
  // Asked for after the wait, so it is the sink in effect when the key is pressed, not when the
  // command arrived.
  EventSink* sink = CurrentEventSink();
  if (sink == nullptr) {
    tell("no event sink is in effect to press keys with");
  } else if (!sink->PressShortcut(shortcut->keys)) {
    tell("the event sink in effect cannot press keys (--deliver uinput can)");
  }
}

// Starting programs goes through programs_ and does not use the Wayland connection.
status_t WlrootsDesktop::Launch(const entry_ref& entry) {
  return programs_.Launch(entry);
}

int WlrootsDesktop::RunShellCommand(const char* command_line) {
  return programs_.RunShellCommand(command_line);
}

}  // namespace platform::wlroots
