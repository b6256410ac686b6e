/*
 * Sorts, filters and searches window lists without touching the bus, returning copies so that a
 * result outlives the temporary list it came from.
 */
#include "platform/gnome/ShellWindows.h"

#include <algorithm>

namespace platform::gnome {

// Takes its own copy, so the caller's stacking order survives: ids 7, 3, 5 come back as 3, 5, 7.
std::vector<ShellWindow> InCreationOrder(std::vector<ShellWindow> windows) {
  std::stable_sort(windows.begin(), windows.end(),
                   [](const ShellWindow& a, const ShellWindow& b) { return a.id < b.id; });
  return windows;
}

std::vector<ShellWindow> WindowsOf(const std::vector<ShellWindow>& windows, pid_t pid) {
  std::vector<ShellWindow> own;
  // 0 stands for an unknown process; matching on it would lump unrelated windows into one team.
  if (pid <= 0) return own;
  std::copy_if(windows.begin(), windows.end(), std::back_inserter(own),
               [&](const ShellWindow& window) { return window.pid == pid; });
  return own;
}

std::optional<ShellWindow> FocusedWindow(const std::vector<ShellWindow>& windows) {
  const auto focused = std::find_if(windows.begin(), windows.end(),
                                    [](const ShellWindow& window) { return window.focused; });
  if (focused == windows.end()) return std::nullopt;
  return *focused;
}

// Nothing is an ordinary answer, as a window may have closed since its id was noted.
std::optional<ShellWindow> WindowWithId(const std::vector<ShellWindow>& windows, uint32_t id) {
  const auto found = std::find_if(windows.begin(), windows.end(),
                                  [&](const ShellWindow& window) { return window.id == id; });
  if (found == windows.end()) return std::nullopt;
  return *found;
}

}  // namespace platform::gnome
