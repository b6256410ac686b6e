// The XSETTINGS protocol's settings, as a settings manager (gsd-xsettings, xsettingsd, Xfce's)
// publishes them in the _XSETTINGS_SETTINGS property of the window that owns _XSETTINGS_S<screen>:
// a byte order, a serial and a list of named integers, strings and colours.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform::x11 {

struct XSetting {
  enum class Type : uint8_t { kInteger = 0, kString = 1, kColor = 2 };
  Type type = Type::kInteger;
  int32_t integer = 0;
  std::string text;
  std::array<uint16_t, 4> color{};  // red, green, blue, alpha
  uint32_t last_change_serial = 0;
};

using XSettingsTable = std::map<std::string, XSetting, std::less<>>;

struct XSettingsProperty {
  uint32_t serial = 0;
  XSettingsTable settings;
};

// None when the bytes are not a whole property: cut short, an unknown byte order or type, or a
// count of settings the bytes cannot hold. A name given twice keeps its last setting.
std::optional<XSettingsProperty> ParseXSettings(std::string_view bytes);

}  // namespace platform::x11
