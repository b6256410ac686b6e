// Questions about a list of the Shell's windows (ShellBridge::Windows, in stacking order), which
// the desktop asks of each fresh list.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gnome/ShellBridge.h"

namespace platform::gnome {

// Oldest first: by the id, which grows with each window the Shell makes.
std::vector<ShellWindow> InCreationOrder(std::vector<ShellWindow> windows);
// The process' windows, in the list's order.
std::vector<ShellWindow> WindowsOf(const std::vector<ShellWindow>& windows, pid_t pid);
std::optional<ShellWindow> FocusedWindow(const std::vector<ShellWindow>& windows);
std::optional<ShellWindow> WindowWithId(const std::vector<ShellWindow>& windows, uint32_t id);

}  // namespace platform::gnome
