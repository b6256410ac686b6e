// The GNOME desktop's windows: minimising a process, the window server's records, and the
// scripting answers and commands of the browser's windows.
#include <algorithm>

#include <fmt/format.h>

#include "platform/EventSink.h"
#include "platform/desktop/BrowserWindows.h"
#include "platform/gnome/GnomeDesktop.h"
#include "platform/gnome/ShellWindows.h"

namespace platform::gnome {

std::vector<int32> GnomeDesktop::WindowTokens(team_id team) {
  std::lock_guard lock(mutex_);
  std::vector<int32> tokens;
  for (const ShellWindow& window : WindowsOf(bridge_->Windows(), static_cast<pid_t>(team))) {
    tokens.push_back(static_cast<int32>(window.id));
  }
  return tokens;
}

std::optional<desktop::ServerWindow> GnomeDesktop::FindWindow(int32 token) {
  std::lock_guard lock(mutex_);
  const std::optional<ShellWindow> window =
      WindowWithId(bridge_->Windows(), static_cast<uint32_t>(token));
  if (!window || window->pid <= 0) return std::nullopt;
  return desktop::WindowRecord(token, static_cast<team_id>(window->pid), window->title,
                               window->content);
}

status_t GnomeDesktop::MinimizeTeam(team_id team, BRect, bool) {
  std::lock_guard lock(mutex_);
  const auto pid = static_cast<pid_t>(team);
  const std::vector<ShellWindow> windows = WindowsOf(bridge_->Windows(), pid);
  if (windows.empty()) return B_BAD_TEAM_ID;
  for (const ShellWindow& window : windows) {
    if (!window.minimized) bridge_->Minimize(window.id);
  }
  // A window the Shell does not minimise in time is left to it; the team runs either way. One
  // that went meanwhile is no longer in the list, and so no longer waited for.
  bridge_->WaitUntil(wait_, [&] {
    const std::vector<ShellWindow> now = WindowsOf(bridge_->Windows(), pid);
    return std::all_of(now.begin(), now.end(),
                       [](const ShellWindow& window) { return window.minimized; });
  });
  return B_OK;
}

bool GnomeDesktop::Activate(uint32_t id, std::string& why) {
  const auto focused = [&] {
    const std::optional<ShellWindow> window = WindowWithId(bridge_->Windows(), id);
    return window && window->focused;
  };
  if (focused()) return true;
  if (!bridge_->Activate(id)) {
    why = "the Shell did not take the request to activate it";
    return false;
  }
  if (bridge_->WaitUntil(wait_, focused)) return true;
  why = fmt::format("it did not get the focus within {} ms", wait_.count());
  return false;
}

status_t GnomeDesktop::DeliverMessage(team_id team, const BMessage& message, BMessage* reply,
                                      bigtime_t) {
  const desktop::BrowserShortcut* shortcut = nullptr;
  uint32_t commanded_id = 0;
  {
    std::lock_guard lock(mutex_);
    const std::vector<ShellWindow> windows =
        InCreationOrder(WindowsOf(bridge_->Windows(), static_cast<pid_t>(team)));
    if (windows.empty()) return B_BAD_PORT_ID;
    std::vector<desktop::ScriptedWindow> scripted;
    for (const ShellWindow& window : windows) scripted.push_back({window.title, window.content});
    const std::optional<size_t> commanded = desktop::AnswerWindows(message, scripted, reply);
    if (!commanded) return B_OK;
    shortcut = desktop::BrowserShortcutFor(message.what);
    if (shortcut == nullptr) return B_OK;
    commanded_id = windows[*commanded].id;
    std::string why;
    if (!Activate(commanded_id, why)) {
      // A key pressed anyway would reach whichever window has the focus.
      if (detail_ && !bridge_->Lost()) {
        detail_(fmt::format("browser window {}: {}; {} not pressed", commanded_id, why,
                            shortcut->name));
      }
      return B_OK;
    }
  }
  // Outside the lock: a sink may ask this desktop whether a terminal has the focus.
  EventSink* sink = CurrentEventSink();
  if (sink == nullptr) {
    if (detail_) {
      detail_(
          fmt::format("browser window {}: no event sink presses keys into the session; {} not "
                      "pressed",
                      commanded_id, shortcut->name));
    }
  } else if (!sink->PressShortcut(shortcut->keys) && detail_) {
    detail_(fmt::format("browser window {}: the event sink cannot press keys; {} not pressed",
                        commanded_id, shortcut->name));
  }
  return B_OK;
}

}  // namespace platform::gnome
