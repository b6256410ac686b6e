// KDE Plasma's mouse settings, from its configuration files in the user's config folder:
//   kcminputrc [Mouse] XLbInptPointerAcceleration  the pointer speed, -1 to 1 (default 0)
//   kcminputrc [Mouse] XLbInptAccelProfileFlat     true for the flat profile (default false)
//   kdeglobals [KDE] DoubleClickInterval           milliseconds (default 400)
// as Plasma's mouse settings write them for libinput on X11. A key that is not there is Plasma's
// default, as Plasma itself takes it. Plasma on Wayland keeps its mouse settings per device
// ([Libinput][vendor][product][name] groups), which are not read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "desktop_reading.h"

namespace preferences {

inline constexpr const char* kKdeMouseFile = "kcminputrc";
inline constexpr const char* kKdeGlobalsFile = "kdeglobals";

// The value of `key` in `[group]` of a KConfig file: the last such line counts; a key with a
// locale ("Name[de]") is another key; flags ("[$i]") are dropped; blanks around it are trimmed.
std::optional<std::string> KConfigValue(std::string_view text, std::string_view group,
                                        std::string_view key);

// The files' texts; none when a file is not there (every key of it is then Plasma's default).
DesktopReading KdeReadingFrom(const std::optional<std::string>& kcminputrc,
                              const std::optional<std::string>& kdeglobals);
// The files in the user's config folder.
DesktopReading ReadKdeSettings();

}  // namespace preferences
