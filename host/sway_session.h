// sway, or i3, for a run: as its desktop (--desktop sway, or i3), over the IPC socket named by
// $SWAYSOCK or $I3SOCK.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/desktop/DesktopBackend.h"
#include "x11_session.h"

// Null, with `error` saying why, when neither variable names a socket this user's window manager
// answers on, or this host was built without the sway desktop. The browser and terminal classes
// and the lost connection are as for the X session; why a browser command pressed no key is a
// detail (-v).
std::unique_ptr<platform::desktop::DesktopBackend> OpenSwayDesktop(const XSessionSettings& settings,
                                                                   std::string& error);

// Whether the focused window of `desktop`, which OpenSwayDesktop made, is a terminal. Any thread,
// while `desktop` lives.
std::function<bool()> SwayFocusIsTerminal(platform::desktop::DesktopBackend& desktop);
