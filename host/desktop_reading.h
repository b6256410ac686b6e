// What a desktop's own mouse settings give for the preferences the add-on is told, read at one
// moment: each value already in the add-on's units, with the setting it came from.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/SupportDefs.h"
#include "platform/control/Preferences.h"

namespace preferences {

struct DesktopValue {
  int64 value = 0;
  // The setting and what it said, for notes: "GNOME org.gnome.desktop.peripherals.mouse speed 0.5".
  std::string origin;
  friend bool operator==(const DesktopValue&, const DesktopValue&) = default;
};

struct DesktopReading {
  std::array<std::optional<DesktopValue>, 3> values;  // by the index of platform::Preference
  // What could not be read, and why (a missing schema, a key the desktop's version lacks, ...).
  std::vector<std::string> notes;

  std::optional<DesktopValue>& For(platform::Preference which) {
    return values[static_cast<size_t>(which)];
  }
  const std::optional<DesktopValue>& For(platform::Preference which) const {
    return values[static_cast<size_t>(which)];
  }
};

}  // namespace preferences
