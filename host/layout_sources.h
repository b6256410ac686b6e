// Where the host looks for the keyboard layout the desktop types in, when it types through a
// uinput device (whose key codes the desktop reads through its own layout), in this order:
//
//  1. the XKB_DEFAULT_* variables, when any is set: they override everything else;
//  2. the X server's keyboard map on $DISPLAY (an X session, XWayland included), its layout in use;
//  3. sway's layout in use, asked on $SWAYSOCK;
//  4. GNOME's input source in use, when $XDG_CURRENT_DESKTOP names GNOME;
//  5. KDE's keyboard settings (kxkbrc), when $XDG_CURRENT_DESKTOP names KDE;
//  6. the system's console setting, /etc/default/keyboard;
//  7. US.
//
// A place that is not there (no $DISPLAY, say) is not asked; the first that gives a layout is
// followed for the run.
#pragma once

#include <memory>
#include <string>
#include <vector>

#ifdef SCROLLWICK_HAVE_UINPUT
#include "platform/uinput/LayoutSource.h"
#endif

struct LayoutPlaces {
  std::string display;          // empty: no X server is asked
  std::string sway_socket;      // empty: sway is not asked
  std::string current_desktop;  // as $XDG_CURRENT_DESKTOP: "GNOME", "ubuntu:GNOME", "KDE"
  std::string kde_settings;     // kxkbrc
  std::string console_settings = "/etc/default/keyboard";

  // The places of this process' environment.
  static LayoutPlaces FromEnvironment();
};

#ifdef SCROLLWICK_HAVE_UINPUT
// The sources of `places`, in the order above.
std::vector<std::unique_ptr<platform::uinput::LayoutSource>> DesktopLayoutSources(
    const LayoutPlaces& places);
#endif
