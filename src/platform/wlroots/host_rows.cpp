// A wlroots compositor on $WAYLAND_DISPLAY as the host offers it: as the desktop (--desktop
// wlroots), through the window list it gives its panels and docks.
#include <cstdlib>

#include "backend_table.h"
#include "notes.h"
#include "platform/wlroots/WlrootsDesktop.h"

namespace {

bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// Why `auto` passes it over without trying: no $WAYLAND_DISPLAY, or sway's socket set (sway is
// asked through its own IPC); nothing when it is worth a try.
std::optional<std::string> NoWlrootsSession() {
  if (!Set("WAYLAND_DISPLAY")) return "$WAYLAND_DISPLAY is not set";
  if (Set("SWAYSOCK")) return "$SWAYSOCK is set: sway is asked through its own IPC";
  if (Set("I3SOCK")) return "$I3SOCK is set: the window manager is asked through its own IPC";
  return std::nullopt;
}

// Null, with `error` saying why, when there is no compositor on $WAYLAND_DISPLAY or it offers no
// zwlr_foreign_toplevel_manager_v1. Why a browser command pressed no key is a detail (-v). Says
// once that the workspace buttons do nothing there.
std::unique_ptr<platform::desktop::DesktopBackend> OpenWlrootsDesktop(const OpenContext& context,
                                                                      std::string& error) {
  platform::wlroots::WlrootsOptions options;
  options.browsers = context.browsers;
  options.detail = [](const std::string& text) { notes::Detail(text); };
  options.lost = context.lost;
  std::unique_ptr<platform::desktop::DesktopBackend> desktop =
      platform::wlroots::WlrootsDesktop::Open(options, error);
  if (desktop) {
    notes::Note("the wlroots compositor offers no workspaces: the workspace buttons do nothing");
  }
  return desktop;
}

}  // namespace

void AddBackendRows_wlroots(BackendTables& tables) {
  // Before x11: a Wayland session often has $DISPLAY too, for XWayland's clients alone.
  DesktopRow desktop;
  desktop.name = "wlroots";
  desktop.help = "the wlroots compositor on $WAYLAND_DISPLAY (labwc, wayfire, river, Hyprland)";
  desktop.auto_when =
      "when $WAYLAND_DISPLAY offers zwlr_foreign_toplevel_manager_v1 and $SWAYSOCK and $I3SOCK "
      "are not set";
  desktop.missing = NoWlrootsSession;
  desktop.open = OpenWlrootsDesktop;
  desktop.reached = "the wlroots compositor";
  desktop.takes_browsers = true;
  tables.desktops.push_back(std::move(desktop));
}
