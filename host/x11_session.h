// The user's X session for a run: as its desktop (--desktop x11) and as where its input events go
// (--deliver x11), both on $DISPLAY.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/EventSink.h"
#include "platform/control/Preferences.h"
#include "platform/desktop/DesktopBackend.h"

// Null, with `error` saying why, when there is no X server or no EWMH window manager on it, or
// this host was built without X11. `browsers` are the window classes taken for the browser (none:
// the default list); with `dry_run` launches and shell commands are not run.
std::unique_ptr<platform::desktop::DesktopBackend> OpenX11Desktop(
    const std::vector<std::string>& browsers, bool dry_run, std::string& error);

// XTest on $DISPLAY; null, with `error` saying why, when that cannot be had.
std::unique_ptr<platform::EventSink> OpenX11Sink(std::string& error);

// The modifier keys held in the X session on $DISPLAY, asked at each modifiers() call; null, with
// `error` saying why, when that cannot be had.
std::unique_ptr<platform::ModifierSource> OpenX11Modifiers(std::string& error);
