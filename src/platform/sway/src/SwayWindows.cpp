// The sway desktop's windows: minimising a team to the scratchpad, the window server's records,
// and the scripting answers and commands of the browser's windows.
#include <algorithm>

#include <fmt/format.h>

#include "platform/EventSink.h"
#include "platform/desktop/BrowserWindows.h"
#include "platform/sway/SwayDesktop.h"

namespace platform::sway {
namespace {

template <typename Windows>
auto OfTeam(const Windows& windows, team_id team) {
  std::vector<typename Windows::value_type> of_team;
  std::copy_if(windows.begin(), windows.end(), std::back_inserter(of_team),
               [&](const auto& window) { return window.team == team; });
  return of_team;
}

}  // namespace

std::vector<int32> SwayDesktop::WindowTokens(team_id team) {
  std::lock_guard lock(mutex_);
  std::vector<Window> windows = OfTeam(Windows(), team);
  std::stable_sort(windows.begin(), windows.end(), [](const Window& a, const Window& b) {
    return a.tree.recency < b.tree.recency;
  });
  std::vector<int32> tokens;
  for (const Window& window : windows) tokens.push_back(window.token);
  return tokens;
}

std::optional<desktop::ServerWindow> SwayDesktop::FindWindow(int32 token) {
  std::lock_guard lock(mutex_);
  for (const Window& window : Windows()) {
    if (window.token == token) {
      return desktop::WindowRecord(token, window.team, window.tree.title, window.tree.content);
    }
  }
  return std::nullopt;
}

status_t SwayDesktop::MinimizeTeam(team_id team, BRect, bool) {
  std::lock_guard lock(mutex_);
  std::vector<Window> windows = OfTeam(Windows(), team);
  if (windows.empty()) return B_BAD_TEAM_ID;
  // i3's bars cannot go to the scratchpad; they stay whatever their process.
  std::erase_if(windows, [](const Window& window) { return window.tree.dock; });
  std::vector<int64_t> ids;
  for (const Window& window : windows) {
    if (window.tree.in_scratchpad) continue;
    if (Run(WindowCommand(window.tree.id, "move scratchpad"))) ids.push_back(window.tree.id);
  }
  // A window manager that does not move them in time is left to it; the team runs either way.
  WaitUntil([&] {
    const std::vector<Window> now = Windows();
    return std::all_of(ids.begin(), ids.end(), [&](int64_t id) {
      return std::none_of(now.begin(), now.end(), [&](const Window& window) {
        return window.tree.id == id && !window.tree.in_scratchpad;
      });
    });
  });
  return B_OK;
}

status_t SwayDesktop::DeliverMessage(team_id team, const BMessage& message, BMessage* reply,
                                     bigtime_t) {
  const desktop::BrowserShortcut* shortcut = nullptr;
  std::string addressed;
  {
    std::lock_guard lock(mutex_);
    const std::vector<Window> windows = OfTeam(Windows(), team);
    if (windows.empty()) return B_BAD_PORT_ID;
    std::vector<desktop::ScriptedWindow> scripted;
    for (const Window& window : windows) {
      scripted.push_back({window.tree.title, window.tree.content});
    }
    if (const auto commanded = desktop::AnswerWindows(message, scripted, reply)) {
      shortcut = Activate(windows[*commanded], message.what, addressed);
    }
  }
  // Pressed without the lock: a sink may ask this desktop whether a terminal has the focus
  // under a lock of its own.
  if (shortcut != nullptr) Press(*shortcut, addressed);
  return B_OK;
}

bool SwayDesktop::Focus(const Window& window, std::string& why) {
  const auto focused = [&] {
    const std::vector<Window> now = Windows();
    return std::any_of(now.begin(), now.end(), [&](const Window& other) {
      return other.tree.id == window.tree.id && other.tree.focused;
    });
  };
  if (window.tree.focused) return true;
  if (!Run(WindowCommand(window.tree.id, "focus"))) {
    why = "the window manager refused to focus it";
    return false;
  }
  if (!WaitUntil(focused)) {
    why = fmt::format("it did not get the focus within {} ms", wait_.count());
    return false;
  }
  return true;
}

const desktop::BrowserShortcut* SwayDesktop::Activate(const Window& window, uint32 what,
                                                      std::string& addressed) {
  const desktop::BrowserShortcut* shortcut = desktop::BrowserShortcutFor(what);
  if (shortcut == nullptr) return nullptr;
  addressed = fmt::format("browser window {} ({})", window.token, window.tree.title);
  std::string why;
  if (Focus(window, why)) return shortcut;
  // A key pressed anyway would reach whichever window has the focus.
  if (detail_ && !gone_)
    detail_(fmt::format("{}: {}; {} not pressed", addressed, why, shortcut->name));
  return nullptr;
}

void SwayDesktop::Press(const desktop::BrowserShortcut& shortcut, const std::string& addressed) {
  EventSink* sink = CurrentEventSink();
  const char* why = nullptr;
  if (sink == nullptr) {
    why = "no event sink delivers to the desktop (--deliver)";
  } else if (!sink->PressShortcut(shortcut.keys)) {
    why = "the event sink in use cannot press keys";
  }
  if (why != nullptr && detail_) {
    detail_(fmt::format("{}: {}; {} not pressed", addressed, why, shortcut.name));
  }
}

}  // namespace platform::sway
