/*
 * Decides from the environment alone whether a wlroots desktop is worth trying, and opens one from
 * the session's settings. The two are independent: opening does not repeat the environment check,
 * so a caller that wants it asks first.
 */
#include "wlroots_session.h"

#include <cstdlib>

#include "notes.h"

#ifdef SCROLLWICK_HAVE_WLROOTS
#include "platform/wlroots/WlrootsDesktop.h"
#endif

namespace {

// A variable that is set but empty counts as not set.
bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

}  // namespace

// The first reason found wins: with both $WAYLAND_DISPLAY and $SWAYSOCK set, the answer is the one
// about sway.
std::optional<std::string> NoWlrootsSession() {
  if (!Set("WAYLAND_DISPLAY")) return "$WAYLAND_DISPLAY is not set";
  if (Set("SWAYSOCK")) return "$SWAYSOCK is set: sway is asked through its own IPC";
  if (Set("I3SOCK")) return "$I3SOCK is set: the window manager is asked through its own IPC";
  return std::nullopt;
}

std::unique_ptr<platform::desktop::DesktopBackend> OpenWlrootsDesktop(
    const XSessionSettings& settings, std::string& error) {
#ifdef SCROLLWICK_HAVE_WLROOTS
  platform::wlroots::WlrootsOptions options;
  options.browsers = settings.browsers;
  options.detail = [](const std::string& text) { notes::Detail(text); };
  options.lost = settings.lost;
  std::unique_ptr<platform::desktop::DesktopBackend> desktop =
      platform::wlroots::WlrootsDesktop::Open(options, error);
  // Said only once the desktop is open, so a failed attempt leaves nothing but its error.
  if (desktop) {
    notes::Note("the wlroots compositor offers no workspaces: the workspace buttons do nothing");
  }
  return desktop;
#else
  (void)settings;
  error = "this input_server was built without libwayland-client: --desktop wlroots is not there";
  return nullptr;
#endif
}
