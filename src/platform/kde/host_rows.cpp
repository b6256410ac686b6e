// KDE Plasma's KWin on Wayland as the host offers it: as the desktop (--desktop kde), on the
// session bus.
#include <cstdlib>
#include <string_view>

#include "backend_table.h"
#include "notes.h"
#include "platform/kde/KdeDesktop.h"

namespace {

// Null, with `error` one line saying why, when KWin is not on the session bus or will not run the
// desktop's script. The browser and terminal classes are the same options as the X session's; why
// a browser command pressed no key is a detail (-v).
std::unique_ptr<platform::desktop::DesktopBackend> OpenKdeDesktop(const OpenContext& context,
                                                                  std::string& error) {
  platform::kde::KdeOptions options;
  options.browsers = context.browsers;
  options.terminals = context.terminals;
  options.detail = [](const std::string& text) { notes::Detail(text); };
  options.lost = context.lost;
  return platform::kde::KdeDesktop::Open(options, error);
}

// Why `auto` passes KDE over: not a KDE session ($XDG_CURRENT_DESKTOP), or not on Wayland.
std::optional<std::string> NoKdeWaylandSession() {
  const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
  if (desktops == nullptr || std::string_view(desktops).find("KDE") == std::string_view::npos) {
    return "$XDG_CURRENT_DESKTOP does not name KDE";
  }
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland == nullptr || *wayland == '\0') return "$WAYLAND_DISPLAY is not set";
  return std::nullopt;
}

// The desktop is the one OpenKdeDesktop made.
std::function<bool()> FocusIsTerminal(platform::desktop::DesktopBackend& desktop) {
  auto& kde = static_cast<platform::kde::KdeDesktop&>(desktop);
  return [&kde] { return kde.ActiveWindowIsTerminal(); };
}

}  // namespace

void AddBackendRows_kde(BackendTables& tables) {
  // Its ORDER puts it before x11: a Plasma session on Wayland has $DISPLAY too, for XWayland.
  DesktopRow desktop;
  desktop.name = "kde";
  desktop.help = "KDE Plasma's KWin on Wayland, over the session bus";
  desktop.auto_when = "when $XDG_CURRENT_DESKTOP names KDE and $WAYLAND_DISPLAY is set";
  desktop.missing = NoKdeWaylandSession;
  desktop.open = OpenKdeDesktop;
  desktop.reached = "KDE Plasma (KWin)";
  desktop.takes_browsers = true;
  desktop.focus_is_terminal = FocusIsTerminal;
  tables.desktops.push_back(std::move(desktop));
}
