// GNOME's mouse settings, as GSettings keeps them: org.gnome.desktop.peripherals.mouse `speed`
// (-1 to 1), `accel-profile` (default, flat, adaptive) and `double-click` (milliseconds, since
// GNOME 40).
//
// They are read by running `gsettings list-recursively` on the schema, a child with a bounded
// time, rather than through GIO in this process: GIO's dconf backend starts threads of GLib's own
// (its D-Bus worker) that nobody here could end and join, and that ThreadSanitizer cannot see
// into. GNOME keeps the settings in dconf, whose database file is replaced whenever a setting
// changes, so watching its folder follows every change without a bus of our own.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "desktop_reading.h"

namespace preferences {

inline constexpr const char* kGnomeMouseSchema = "org.gnome.desktop.peripherals.mouse";
// How long gsettings may take to answer.
inline constexpr std::chrono::seconds kGsettingsLimit{5};

// What `gsettings list-recursively org.gnome.desktop.peripherals.mouse` printed.
DesktopReading GnomeReadingFrom(std::string_view listing);
// Runs gsettings and reads what it prints; a note says why when it cannot.
DesktopReading ReadGnomeSettings();

// dconf's folder of the user's database, $XDG_CONFIG_HOME/dconf (~/.config/dconf), and the
// database's name in it.
std::string DconfFolder();
inline constexpr const char* kDconfDatabase = "user";

}  // namespace preferences
