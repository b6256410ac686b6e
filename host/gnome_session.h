// GNOME Shell on Wayland as a run's desktop (--desktop gnome), through scrollwick's Shell
// extension on the session bus.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/DesktopBackend.h"
#include "x11_session.h"

// Why `auto` passes GNOME over: $XDG_CURRENT_DESKTOP does not name it, or $WAYLAND_DISPLAY is
// not set; none when it is tried.
std::optional<std::string> NoGnomeOnWayland();

// Null, with `error` in one line saying how to fix it, when the session bus cannot be reached,
// the extension is not enabled on it, or this host was built without sd-bus. The browser and
// terminal classes are `settings`' (they are app ids here); `settings.lost` hears once that the
// Shell or its bus went away. Why a browser command pressed no key is a detail (-v).
std::unique_ptr<platform::desktop::DesktopBackend> OpenGnomeDesktop(
    const XSessionSettings& settings, std::string& error);

// Whether the window GNOME Shell has focused, in the desktop OpenGnomeDesktop made, is a
// terminal's; for a sink to choose the clipboard keys by. Any thread, while `desktop` lives.
std::function<bool()> GnomeFocusIsTerminal(platform::desktop::DesktopBackend& desktop);
