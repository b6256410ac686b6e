// KDE Plasma's KWin on Wayland as a run's desktop (--desktop kde), on the session bus.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/DesktopBackend.h"
#include "x11_session.h"

// Null, with `error` one line saying why, when KWin is not on the session bus or will not run the
// desktop's script, or this host was built without it. The browser and terminal classes are the
// same options as the X session's; why a browser command pressed no key is a detail (-v).
std::unique_ptr<platform::desktop::DesktopBackend> OpenKdeDesktop(const XSessionSettings& settings,
                                                                  std::string& error);

// Why `auto` passes KDE over: not a KDE session ($XDG_CURRENT_DESKTOP), or not on Wayland.
std::optional<std::string> NoKdeWaylandSession();

// Whether the active window of `desktop`, which OpenKdeDesktop made, is a terminal. Any thread,
// while `desktop` lives.
std::function<bool()> KdeFocusIsTerminal(platform::desktop::DesktopBackend& desktop);
