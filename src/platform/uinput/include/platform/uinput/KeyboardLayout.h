// Which key, with which modifier keys held, types a character in the user's keyboard layout.
//
// The layout is compiled with libxkbcommon from the usual XKB settings (XKB_DEFAULT_RULES, _MODEL,
// _LAYOUT, _VARIANT, _OPTIONS; US when none is set), and its first layout is the one typed in. The
// whole table is worked out once, so a lookup on the enqueueing thread is a search in a sorted
// vector. Key codes are the kernel's (KEY_A, ...).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::uinput {

struct KeyStroke {
  uint16_t key = 0;
  std::array<uint16_t, 3> modifiers{};  // held around the key, in the order they go down
  uint8_t modifier_count = 0;
};

struct LayoutNames {
  // Empty: the XKB_DEFAULT_* variable, else libxkbcommon's default (evdev, pc105, us).
  std::string rules, model, layout, variant, options;
};

class KeyboardLayout {
 public:
  // Null, with the reason, when libxkbcommon cannot compile the layout.
  static std::unique_ptr<KeyboardLayout> Compile(const LayoutNames& names, std::string& error);

  // How to type `character`; nothing when the layout has no key for it.
  std::optional<KeyStroke> Find(char32_t character) const;
  // The key that holds Control down in this layout (the left Control key unless it was moved).
  uint16_t ControlKey() const { return control_key_; }
  // The key that holds Shift down (the left Shift key unless it was moved).
  uint16_t ShiftKey() const { return shift_key_; }
  // Every key a stroke from this table may press, modifiers included (Control and Shift always),
  // in ascending order.
  const std::vector<uint16_t>& Keys() const { return keys_; }
  // "evdev/pc105/us" and so on, for messages.
  const std::string& Description() const { return description_; }

 private:
  KeyboardLayout() = default;

  struct Entry {
    char32_t character;
    KeyStroke stroke;
  };
  std::vector<Entry> entries_;  // sorted by character
  std::vector<uint16_t> keys_;
  uint16_t control_key_ = 0;
  uint16_t shift_key_ = 0;
  std::string description_;

  friend class LayoutTableBuilder;
};

}  // namespace platform::uinput
