// Which key, with which modifier keys held, types a character in the user's keyboard layout.
//
// The layout is compiled with libxkbcommon, from XKB names (the XKB_DEFAULT_* variables fill in
// what is left empty; US when nothing is set) or from a whole keymap as the X server has it. The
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

  bool operator==(const LayoutNames&) const = default;
};

// The keys a stroke may use, the same for every layout, so that a device declaring them all types
// in any layout it is switched to: the keyboard's keys up to KEY_MICMUTE, but for the keypad (its
// keys type keypad symbols, which mean something else to applications), the lock keys (a stroke
// never toggles one, whatever a layout's options make of them), and the keys the power manager
// acts on (a device with KEY_POWER is watched as a power button).
bool IsTypingKey(uint16_t key);

class KeyboardLayout {
 public:
  // Null, with the reason, when libxkbcommon cannot compile the layout.
  static std::unique_ptr<KeyboardLayout> Compile(const LayoutNames& names, std::string& error);
  // The same from a whole keymap in xkbcommon's text form, typing in its layout `group` (the
  // active one of a keymap with several).
  static std::unique_ptr<KeyboardLayout> CompileKeymap(const std::string& keymap, uint32_t group,
                                                       std::string& error);

  // How to type `character`; nothing when the layout has no key for it.
  std::optional<KeyStroke> Find(char32_t character) const;
  // The key that holds Control down in this layout (the left Control key unless it was moved).
  uint16_t ControlKey() const { return control_key_; }
  // The key that holds Shift down (the left Shift key unless it was moved).
  uint16_t ShiftKey() const { return shift_key_; }
  // Every key a stroke from this table may press, modifiers included (Control and Shift always),
  // in ascending order.
  const std::vector<uint16_t>& Keys() const { return keys_; }
  // "evdev/pc105/us" and so on, or the layout's own name ("French") for a keymap; for messages.
  const std::string& Description() const { return description_; }
  // The compiled keymap in xkbcommon's text form, and the layout of it typed in: what a virtual
  // keyboard that brings its own keymap (a Wayland compositor's) hands the desktop.
  const std::string& KeymapText() const { return keymap_text_; }
  uint32_t Group() const { return group_; }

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
  std::string keymap_text_;
  uint32_t group_ = 0;

  friend class LayoutTableBuilder;
};

}  // namespace platform::uinput
