/*
 * Tells from two environment variables whether GNOME on Wayland can be tried, opens it as the
 * run's desktop, and makes a query for its focused window. A build without SCROLLWICK_HAVE_GNOME
 * keeps the same three functions. There, opening fails with an error and the query answers false.
 */
#include "gnome_session.h"

#include <cstdlib>
#include <string_view>

#include "notes.h"

#ifdef SCROLLWICK_HAVE_GNOME
#include "platform/gnome/GnomeDesktop.h"
#endif

std::optional<std::string> NoGnomeOnWayland() {
  const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
  // A colon-separated list ("ubuntu:GNOME"); GNOME Classic and Flashback name GNOME too.
  if (desktops == nullptr || std::string_view(desktops).find("GNOME") == std::string_view::npos) {
    return "$XDG_CURRENT_DESKTOP does not name GNOME";
  }
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // Set but empty is treated like unset.
  if (wayland == nullptr || *wayland == '\0') return "$WAYLAND_DISPLAY is not set";
  return std::nullopt;
}

std::unique_ptr<platform::desktop::DesktopBackend> OpenGnomeDesktop(
    const XSessionSettings& settings, std::string& error) {
#ifdef SCROLLWICK_HAVE_GNOME
  platform::gnome::GnomeOptions options;
  options.browsers = settings.browsers;
  options.terminals = settings.terminals;
  options.detail = [](const std::string& text) { notes::Detail(text); };
  options.lost = settings.lost;
  return platform::gnome::GnomeDesktop::Open(options, error);
#else
  (void)settings;
  error = "this input_server was built without sd-bus (libsystemd): --desktop gnome is not there";
  return nullptr;
#endif
}

std::function<bool()> GnomeFocusIsTerminal(platform::desktop::DesktopBackend& desktop) {
#ifdef SCROLLWICK_HAVE_GNOME
  // static_cast checks nothing at run time, so another kind of backend here would be undefined
  // behaviour. The closure holds a reference and does not keep the desktop alive.
  auto& gnome = static_cast<platform::gnome::GnomeDesktop&>(desktop);
  return [&gnome] { return gnome.FocusedWindowIsTerminal(); };
#else
  (void)desktop;
  return [] { return false; };
#endif
}
