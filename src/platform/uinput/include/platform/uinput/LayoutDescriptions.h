// The layouts xkb-data lists, found by their descriptions: a compositor names the layout in use
// as its keymap does ("French (AZERTY)"), and this turns that back into XKB names (fr, azerty).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/uinput/KeyboardLayout.h"

namespace platform::uinput {

class LayoutDescriptions {
 public:
  // Reads xkb-data's registry (the evdev rules' lists, the exotic layouts included) through
  // libxkbregistry; null, with `error`, when it cannot be read.
  static std::unique_ptr<LayoutDescriptions> Load(std::string& error);

  // The layout and variant described so; nothing for a description the registry lacks.
  std::optional<LayoutNames> Find(std::string_view description) const;

 private:
  LayoutDescriptions() = default;

  std::map<std::string, LayoutNames, std::less<>> by_description_;
};

}  // namespace platform::uinput
