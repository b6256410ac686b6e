// A Wayland compositor as where a run's input events go (--deliver wayland): its virtual pointer
// and keyboard, so that neither /dev/uinput nor a udev rule is needed.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/EventSink.h"

// The compositor on $WAYLAND_DISPLAY; null, with one line saying why and what to do, when there
// is none, it offers no virtual input (not a wlroots compositor), or this host was built without
// libwayland. The keymap it types with is the desktop's layout at start (layout_sources.h), said
// as a detail (-v); a character that layout lacks is a warning, and a compositor that goes away is
// said once. `focus_is_terminal` says whether cut, copy and paste go to a terminal (with Shift).
std::unique_ptr<platform::EventSink> OpenWaylandSink(std::function<bool()> focus_is_terminal,
                                                     std::string& error);
