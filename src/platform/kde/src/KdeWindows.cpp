// KWin's windows: minimising a process, the window server's records, and the scripting answers
// and commands of the browser's windows.
#include <algorithm>

#include <fmt/format.h>

#include "KwinBridge.h"
#include "WindowReport.h"
#include "platform/EventSink.h"
#include "platform/desktop/BrowserWindows.h"
#include "platform/kde/KdeDesktop.h"

namespace platform::kde {

std::vector<const KwinWindow*> KdeDesktop::WindowsOf(team_id team, const WindowReport& report) {
  std::vector<const KwinWindow*> windows;
  for (const KwinWindow& window : report.windows) {
    if (window.pid == team) windows.push_back(&window);
  }
  return windows;
}

std::vector<int32> KdeDesktop::WindowTokens(team_id team) {
  const WindowReport report = Report();
  std::vector<const KwinWindow*> windows = WindowsOf(team, report);
  std::stable_sort(windows.begin(), windows.end(), [](const KwinWindow* a, const KwinWindow* b) {
    return a->focus_serial > b->focus_serial;
  });
  std::vector<int32> tokens;
  for (const KwinWindow* window : windows) tokens.push_back(TokenOf(window->id));
  return tokens;
}

std::optional<desktop::ServerWindow> KdeDesktop::FindWindow(int32 token) {
  const WindowReport report = Report();
  for (const KwinWindow& window : report.windows) {
    if (TokenOf(window.id) != token) continue;
    return desktop::WindowRecord(token, static_cast<team_id>(window.pid), window.caption,
                                 window.content);
  }
  return std::nullopt;
}

status_t KdeDesktop::MinimizeTeam(team_id team, BRect, bool) {
  const WindowReport report = Report();
  if (WindowsOf(team, report).empty()) return B_BAD_TEAM_ID;
  bridge_->Ask(fmt::format("minimize {}", team));
  // KWin that does not minimise them in time is left to it; the team runs either way.
  bridge_->WaitUntil(wait_, [team](const WindowReport& now) {
    return std::all_of(now.windows.begin(), now.windows.end(), [team](const KwinWindow& window) {
      return window.pid != team || !window.minimizable || window.minimized;
    });
  });
  return B_OK;
}

status_t KdeDesktop::DeliverMessage(team_id team, const BMessage& message, BMessage* reply,
                                    bigtime_t) {
  const WindowReport report = Report();
  const std::vector<const KwinWindow*> windows = WindowsOf(team, report);
  if (windows.empty()) return B_BAD_PORT_ID;
  std::vector<desktop::ScriptedWindow> scripted;
  for (const KwinWindow* window : windows) scripted.push_back({window->caption, window->content});
  if (const auto commanded = desktop::AnswerWindows(message, scripted, reply)) {
    Command(*windows[*commanded], message.what);
  }
  return B_OK;
}

void KdeDesktop::Command(const KwinWindow& window, uint32 what) {
  const desktop::BrowserShortcut* shortcut = desktop::BrowserShortcutFor(what);
  if (shortcut == nullptr) return;
  const auto tell = [&](const std::string& why) {
    if (detail_) {
      detail_(fmt::format("browser window \"{}\" ({}): {}; {} not pressed", window.caption,
                          window.id, why, shortcut->name));
    }
  };
  bridge_->Ask("activate " + window.id);
  const std::string& id = window.id;
  if (!bridge_->WaitUntil(wait_, [&id](const WindowReport& now) { return now.active == id; })) {
    // A key pressed anyway would reach whichever window is active.
    if (!bridge_->Lost())
      tell(fmt::format("KWin did not make it active within {} ms", wait_.count()));
    return;
  }
  EventSink* sink = CurrentEventSink();
  if (sink == nullptr) {
    tell("no event sink is installed to press keys through");
  } else if (!sink->PressShortcut(shortcut->keys)) {
    tell("the event sink cannot press keys");
  }
}

}  // namespace platform::kde
