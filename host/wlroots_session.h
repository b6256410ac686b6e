// A wlroots compositor on $WAYLAND_DISPLAY as a run's desktop (--desktop wlroots).
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/DesktopBackend.h"
#include "x11_session.h"

// Why `auto` passes the wlroots desktop over without trying it: no $WAYLAND_DISPLAY, or sway's
// socket set (sway has a desktop of its own); nothing when it is worth a try.
std::optional<std::string> NoWlrootsSession();

// Null, with `error` saying why, when there is no compositor on $WAYLAND_DISPLAY, it offers no
// zwlr_foreign_toplevel_manager_v1, or this host was built without it. The browsers and the lost
// connection's news are the X session's settings; why a browser command pressed no key is a
// detail (-v). Says once that the workspace buttons do nothing there.
std::unique_ptr<platform::desktop::DesktopBackend> OpenWlrootsDesktop(
    const XSessionSettings& settings, std::string& error);
