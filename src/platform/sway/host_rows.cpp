// sway, or i3, as the host offers it: as the desktop (--desktop sway, or its other word i3), over
// the IPC socket named by $SWAYSOCK or $I3SOCK. It tells whether a terminal has the focus, so the
// virtual pointer types cut, copy and paste with Shift there.
#include <cstdlib>

#include "backend_table.h"
#include "notes.h"
#include "platform/sway/SwayDesktop.h"

namespace {

std::optional<std::string> NoIpcSocket() {
  for (const char* name : {"SWAYSOCK", "I3SOCK"}) {
    const char* socket = std::getenv(name);
    if (socket != nullptr && *socket != '\0') return std::nullopt;
  }
  return "neither $SWAYSOCK nor $I3SOCK is set";
}

// Null, with `error` saying why, when neither variable names a socket this user's window manager
// answers on. Why a browser command pressed no key is a detail (-v).
std::unique_ptr<platform::desktop::DesktopBackend> OpenSwayDesktop(const OpenContext& context,
                                                                   std::string& error) {
  platform::sway::SwayOptions options;
  options.browsers = context.browsers;
  options.terminals = context.terminals;
  options.detail = [](const std::string& text) { notes::Detail(text); };
  options.lost = context.lost;
  return platform::sway::SwayDesktop::Open(options, error);
}

// The desktop is the one OpenSwayDesktop made.
std::function<bool()> FocusIsTerminal(platform::desktop::DesktopBackend& desktop) {
  auto& sway = static_cast<platform::sway::SwayDesktop&>(desktop);
  return [&sway] { return sway.FocusedWindowIsTerminal(); };
}

DesktopRow Row(const char* name, const char* help) {
  DesktopRow desktop;
  desktop.name = name;
  desktop.help = help;
  desktop.open = OpenSwayDesktop;
  desktop.reached = "sway (or i3)";
  desktop.goes_on_without = "it (the actions do nothing)";
  desktop.takes_browsers = true;
  desktop.focus_is_terminal = FocusIsTerminal;
  return desktop;
}

}  // namespace

void AddBackendRows_sway(BackendTables& tables) {
  // Before the X session's: a Wayland session often sets $DISPLAY too, for XWayland.
  DesktopRow sway = Row("sway", "sway or i3 on $SWAYSOCK or $I3SOCK");
  sway.auto_when = "when $SWAYSOCK or $I3SOCK is set";
  sway.missing = NoIpcSocket;
  tables.desktops.push_back(std::move(sway));
  // The same window manager's protocol; `auto` has it as sway already.
  DesktopRow i3 = Row("i3", "the same as sway");
  tables.desktops.push_back(std::move(i3));
}
