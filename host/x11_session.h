// The user's X session for a run: as its desktop (--desktop x11) and as where its input events go
// (--deliver x11), both on $DISPLAY.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/EventSink.h"
#include "platform/control/Preferences.h"
#include "platform/desktop/DesktopBackend.h"

struct XSessionSettings {
  std::vector<std::string> browsers;   // the browser's window classes; none: the default list
  std::vector<std::string> terminals;  // terminals' window classes besides the default list
  // Hears that the X server went away, once for each connection (the desktop's, the sink's), from
  // inside the call that found out, on its thread.
  std::function<void(const std::string&)> lost;
};

// Null, with `error` saying why, when there is no X server or no EWMH window manager on it, or
// this host was built without X11. Why a browser command pressed no key is a detail (-v).
std::unique_ptr<platform::desktop::DesktopBackend> OpenX11Desktop(const XSessionSettings& settings,
                                                                  std::string& error);

// XTest on $DISPLAY; null, with `error` saying why, when that cannot be had.
std::unique_ptr<platform::EventSink> OpenX11Sink(const XSessionSettings& settings,
                                                 std::string& error);

// Whether the window with the input focus in the X session of `desktop`, which OpenX11Desktop
// made, is a terminal; for a sink of another kind to choose the clipboard keys by. Any thread,
// while `desktop` lives.
std::function<bool()> FocusIsTerminal(platform::desktop::DesktopBackend& desktop);

// The modifier keys held in the X session on $DISPLAY, asked at each modifiers() call; null, with
// `error` saying why, when that cannot be had.
std::unique_ptr<platform::ModifierSource> OpenX11Modifiers(std::string& error);
