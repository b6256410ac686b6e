// GNOME Shell on Wayland as the host offers it: as the desktop (--desktop gnome), through
// scrollwick's Shell extension on the session bus. It carries no input: the events go through
// another sink (uinput), which asks it whether a terminal has the focus.
#include <cstdlib>
#include <string_view>

#include "backend_table.h"
#include "notes.h"
#include "platform/gnome/GnomeDesktop.h"

namespace {

// Why `auto` passes GNOME over: $XDG_CURRENT_DESKTOP does not name it, or $WAYLAND_DISPLAY is not
// set. A GNOME session on Wayland has $DISPLAY too, for XWayland's clients alone.
std::optional<std::string> NoGnomeOnWayland() {
  const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
  // A colon-separated list ("ubuntu:GNOME"); GNOME Classic and Flashback name GNOME too.
  if (desktops == nullptr || std::string_view(desktops).find("GNOME") == std::string_view::npos) {
    return "$XDG_CURRENT_DESKTOP does not name GNOME";
  }
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland == nullptr || *wayland == '\0') return "$WAYLAND_DISPLAY is not set";
  return std::nullopt;
}

// Null, with `error` in one line saying how to fix it, when the session bus cannot be reached or
// the extension is not enabled on it. The browser and terminal classes are app ids here. Why a
// browser command pressed no key is a detail (-v).
std::unique_ptr<platform::desktop::DesktopBackend> OpenGnomeDesktop(const OpenContext& context,
                                                                    std::string& error) {
  platform::gnome::GnomeOptions options;
  options.browsers = context.browsers;
  options.terminals = context.terminals;
  options.detail = [](const std::string& text) { notes::Detail(text); };
  options.lost = context.lost;
  return platform::gnome::GnomeDesktop::Open(options, error);
}

// The desktop is the one OpenGnomeDesktop made.
std::function<bool()> FocusIsTerminal(platform::desktop::DesktopBackend& desktop) {
  auto& gnome = static_cast<platform::gnome::GnomeDesktop&>(desktop);
  return [&gnome] { return gnome.FocusedWindowIsTerminal(); };
}

}  // namespace

void AddBackendRows_gnome(BackendTables& tables) {
  DesktopRow desktop;
  desktop.name = "gnome";
  desktop.help = "GNOME Shell on Wayland, through scrollwick's Shell extension";
  desktop.auto_when = "when $XDG_CURRENT_DESKTOP names GNOME and $WAYLAND_DISPLAY is set";
  desktop.missing = NoGnomeOnWayland;
  desktop.open = OpenGnomeDesktop;
  desktop.reached = "GNOME Shell";
  desktop.takes_browsers = true;
  desktop.focus_is_terminal = FocusIsTerminal;
  // Its bus carries the actions alone; the input goes through another sink.
  desktop.goes_on_without = "GNOME Shell (its actions do nothing)";
  tables.desktops.push_back(std::move(desktop));
}
