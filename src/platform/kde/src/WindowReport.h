// What the bridge script reports of KWin's windows, read from its JSON text: each managed window
// in KWin's order (the order they were managed, oldest first) and which one is active.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SupportDefs.h"
#include "platform/desktop/BrowserWindows.h"

namespace platform::kde {

struct KwinWindow {
  std::string id;  // KWin's internal id, unique for the window's life
  int32 pid = 0;
  std::string window_class;  // resourceClass: the app id on Wayland
  std::string instance;      // resourceName
  std::string caption;
  desktop::ContentArea content;
  bool minimized = false;
  bool minimizable = false;
  bool dock = false;       // a panel or the desktop's background: the shell's
  int64 focus_serial = 0;  // larger: focused more recently; 0: never while the script ran
};

struct WindowReport {
  std::vector<KwinWindow> windows;
  std::string active;  // the active window's id; empty when none is
};

// nullopt for text that is not a report (malformed, or fields of the wrong type).
std::optional<WindowReport> ParseWindowReport(std::string_view text);

}  // namespace platform::kde
