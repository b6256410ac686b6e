#include "platform/uinput/KeyboardLayout.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include <libevdev/libevdev.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon.h>

namespace platform::uinput {

namespace {

// XKB numbers keys 8 above the kernel.
constexpr xkb_keycode_t kXkbOffset = 8;
// Typing needs the keyboard's own keys only, not the buttons and remote-control keys above them.
constexpr uint16_t kLastTypingKey = KEY_MICMUTE;

constexpr uint16_t kNotTypingKeys[] = {
    // The keypad.
    KEY_KPASTERISK, KEY_KP7, KEY_KP8, KEY_KP9, KEY_KPMINUS, KEY_KP4, KEY_KP5, KEY_KP6, KEY_KPPLUS,
    KEY_KP1, KEY_KP2, KEY_KP3, KEY_KP0, KEY_KPDOT, KEY_KPJPCOMMA, KEY_KPENTER, KEY_KPSLASH,
    KEY_KPEQUAL, KEY_KPPLUSMINUS, KEY_KPCOMMA, KEY_KPLEFTPAREN, KEY_KPRIGHTPAREN,
    // The locks: a stroke never toggles one, whatever a layout's options make of it.
    KEY_CAPSLOCK, KEY_NUMLOCK, KEY_SCROLLLOCK,
    // What logind and the power manager act on.
    KEY_POWER, KEY_SLEEP, KEY_WAKEUP, KEY_SUSPEND};

struct ContextDeleter {
  void operator()(xkb_context* context) const { xkb_context_unref(context); }
};
struct KeymapDeleter {
  void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};
struct StateDeleter {
  void operator()(xkb_state* state) const { xkb_state_unref(state); }
};
using Context = std::unique_ptr<xkb_context, ContextDeleter>;
using Keymap = std::unique_ptr<xkb_keymap, KeymapDeleter>;
using State = std::unique_ptr<xkb_state, StateDeleter>;

std::string KeymapAsText(xkb_keymap* keymap) {
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  if (text == nullptr) return {};
  std::string copy(text);
  std::free(text);
  return copy;
}

const char* OrNull(const std::string& text) {
  return text.empty() ? nullptr : text.c_str();
}

// What libxkbcommon will take for a name left empty.
std::string Effective(const std::string& given, const char* variable, const char* fallback) {
  if (!given.empty()) return given;
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0' ? value : fallback;
}

Context NewContext(std::string& error) {
  Context context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  if (!context) error = "libxkbcommon could not start";
  return context;
}

}  // namespace

// XKB also names keys no keyboard sends (<LVL3>, <MDSW>, ... on codes the kernel leaves unused);
// a stroke on one of those would only work where the desktop's keymap has the same trick.
bool IsTypingKey(uint16_t key) {
  if (key < KEY_ESC || key > kLastTypingKey) return false;
  if (std::find(std::begin(kNotTypingKeys), std::end(kNotTypingKeys), key) !=
      std::end(kNotTypingKeys)) {
    return false;
  }
  return libevdev_event_code_get_name(EV_KEY, key) != nullptr;
}

class LayoutTableBuilder {
 public:
  LayoutTableBuilder(xkb_keymap* keymap, xkb_layout_index_t group, KeyboardLayout& layout)
      : keymap_(keymap), group_(group), out_(layout) {}

  void Build() {
    FindModifierKeys();
    for (uint16_t key = 1; key <= kLastTypingKey; ++key) {
      if (IsTypingKey(key)) AddKey(key);
    }
    std::sort(out_.entries_.begin(), out_.entries_.end(),
              [](const auto& a, const auto& b) { return a.character < b.character; });

    const xkb_mod_index_t control = xkb_keymap_mod_get_index(keymap_, XKB_MOD_NAME_CTRL);
    out_.control_key_ = ModifierKey(control).value_or(KEY_LEFTCTRL);
    const xkb_mod_index_t shift = xkb_keymap_mod_get_index(keymap_, XKB_MOD_NAME_SHIFT);
    out_.shift_key_ = ModifierKey(shift).value_or(KEY_LEFTSHIFT);
    std::vector<uint16_t>& keys = out_.keys_;
    keys.push_back(out_.control_key_);
    keys.push_back(out_.shift_key_);
    for (const auto& entry : out_.entries_) {
      keys.push_back(entry.stroke.key);
      keys.insert(keys.end(), entry.stroke.modifiers.begin(),
                  entry.stroke.modifiers.begin() + entry.stroke.modifier_count);
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  }

 private:
  // Nothing held, the layout typed in locked.
  State FreshState() const {
    State state(xkb_state_new(keymap_));
    if (state) xkb_state_update_mask(state.get(), 0, 0, 0, 0, 0, group_);
    return state;
  }

  // For each modifier, the lowest key that holds it (and nothing else) while down. Modifiers that
  // only lock (Caps Lock, Num Lock) get none, so no character is typed by toggling a lock.
  void FindModifierKeys() {
    for (uint16_t key = 1; key <= kLastTypingKey; ++key) {
      if (!IsTypingKey(key)) continue;
      State state = FreshState();
      if (!state) return;
      xkb_state_update_key(state.get(), key + kXkbOffset, XKB_KEY_DOWN);
      const xkb_mod_mask_t held = xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_DEPRESSED);
      if (std::popcount(held) != 1) continue;
      const int index = std::countr_zero(held);
      if (!modifier_keys_[index]) modifier_keys_[index] = key;
    }
  }

  std::optional<uint16_t> ModifierKey(xkb_mod_index_t index) const {
    if (index >= modifier_keys_.size()) return std::nullopt;
    return modifier_keys_[index];
  }

  // The keys that hold `mask`, or nothing when one of its modifiers has no key.
  std::optional<KeyStroke> StrokeFor(uint16_t key, xkb_mod_mask_t mask) const {
    KeyStroke stroke;
    stroke.key = key;
    for (xkb_mod_index_t index = 0; mask != 0; ++index, mask >>= 1) {
      if ((mask & 1) == 0) continue;
      const std::optional<uint16_t> modifier = ModifierKey(index);
      if (!modifier || stroke.modifier_count == stroke.modifiers.size()) return std::nullopt;
      stroke.modifiers[stroke.modifier_count++] = *modifier;
    }
    return stroke;
  }

  // Presses the stroke on a fresh state and checks that the key then gives `symbol`.
  bool Types(const KeyStroke& stroke, xkb_keysym_t symbol) const {
    State state = FreshState();
    if (!state) return false;
    for (uint8_t i = 0; i < stroke.modifier_count; ++i) {
      xkb_state_update_key(state.get(), stroke.modifiers[i] + kXkbOffset, XKB_KEY_DOWN);
    }
    return xkb_state_key_get_one_sym(state.get(), stroke.key + kXkbOffset) == symbol;
  }

  void AddKey(uint16_t key) {
    const xkb_keycode_t code = key + kXkbOffset;
    // A key with fewer layouts than the keymap gives one of its own in the others, as XKB says.
    State state = FreshState();
    if (!state) return;
    const xkb_layout_index_t layout = xkb_state_key_get_layout(state.get(), code);
    if (layout == XKB_LAYOUT_INVALID) return;
    const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap_, code, layout);
    for (xkb_level_index_t level = 0; level < levels; ++level) {
      const xkb_keysym_t* symbols = nullptr;
      if (xkb_keymap_key_get_syms_by_level(keymap_, code, layout, level, &symbols) != 1) continue;
      const xkb_keysym_t symbol = symbols[0];
      const char32_t character = xkb_keysym_to_utf32(symbol);
      // Only the keysym that stands for the character itself: the keypad's digits and the like
      // type the same text but mean something else to applications.
      if (character == 0 || xkb_utf32_to_keysym(character) != symbol) continue;

      xkb_mod_mask_t masks[16];
      const size_t count =
          xkb_keymap_key_get_mods_for_level(keymap_, code, layout, level, masks, 16);
      for (size_t i = 0; i < count; ++i) {
        const std::optional<KeyStroke> stroke = StrokeFor(key, masks[i]);
        if (stroke && Types(*stroke, symbol)) Offer(character, *stroke);
      }
    }
  }

  // Fewer modifiers are better, and a key every keyboard has is better still: the extra key of
  // ISO keyboards is mapped only when the desktop's model says the keyboard has one.
  static int Cost(const KeyStroke& stroke) {
    return 2 * stroke.modifier_count + (stroke.key == KEY_102ND ? 3 : 0);
  }

  // Keeps the cheapest stroke; on a tie the first, the lowest key.
  void Offer(char32_t character, const KeyStroke& stroke) {
    for (auto& entry : out_.entries_) {
      if (entry.character != character) continue;
      if (Cost(stroke) < Cost(entry.stroke)) entry.stroke = stroke;
      return;
    }
    out_.entries_.push_back({character, stroke});
  }

  xkb_keymap* const keymap_;
  const xkb_layout_index_t group_;
  KeyboardLayout& out_;
  std::array<std::optional<uint16_t>, 32> modifier_keys_{};
};

std::unique_ptr<KeyboardLayout> KeyboardLayout::Compile(const LayoutNames& names,
                                                        std::string& error) {
  const Context context = NewContext(error);
  if (!context) return nullptr;
  const xkb_rule_names rule_names{OrNull(names.rules), OrNull(names.model), OrNull(names.layout),
                                  OrNull(names.variant), OrNull(names.options)};
  std::unique_ptr<KeyboardLayout> layout(new KeyboardLayout);
  const std::string variant =
      names.layout.empty() ? Effective("", "XKB_DEFAULT_VARIANT", "") : names.variant;
  layout->description_ = Effective(names.rules, "XKB_DEFAULT_RULES", "evdev") + "/" +
                         Effective(names.model, "XKB_DEFAULT_MODEL", "pc105") + "/" +
                         Effective(names.layout, "XKB_DEFAULT_LAYOUT", "us") +
                         (variant.empty() ? "" : "(" + variant + ")");
  const Keymap keymap(
      xkb_keymap_new_from_names(context.get(), &rule_names, XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (!keymap) {
    error = "cannot compile the keyboard layout " + layout->description_ +
            " with libxkbcommon (are the XKB settings and the xkb-data files right?)";
    return nullptr;
  }
  LayoutTableBuilder(keymap.get(), 0, *layout).Build();
  layout->keymap_text_ = KeymapAsText(keymap.get());
  return layout;
}

std::unique_ptr<KeyboardLayout> KeyboardLayout::CompileKeymap(const std::string& text,
                                                              uint32_t group, std::string& error) {
  const Context context = NewContext(error);
  if (!context) return nullptr;
  const Keymap keymap(xkb_keymap_new_from_buffer(context.get(), text.data(), text.size(),
                                                 XKB_KEYMAP_FORMAT_TEXT_V1,
                                                 XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (!keymap) {
    error = "libxkbcommon cannot read the keymap it was given";
    return nullptr;
  }
  if (group >= xkb_keymap_num_layouts(keymap.get())) {
    error = "the keymap has no layout " + std::to_string(group + 1);
    return nullptr;
  }
  std::unique_ptr<KeyboardLayout> layout(new KeyboardLayout);
  const char* name = xkb_keymap_layout_get_name(keymap.get(), group);
  layout->description_ = name != nullptr && *name != '\0'
                             ? std::string(name)
                             : "layout " + std::to_string(group + 1) + " of the keymap";
  LayoutTableBuilder(keymap.get(), group, *layout).Build();
  layout->keymap_text_ = KeymapAsText(keymap.get());
  layout->group_ = group;
  return layout;
}

std::optional<KeyStroke> KeyboardLayout::Find(char32_t character) const {
  const auto it = std::lower_bound(
      entries_.begin(), entries_.end(), character,
      [](const Entry& entry, char32_t wanted) { return entry.character < wanted; });
  if (it == entries_.end() || it->character != character) return std::nullopt;
  return it->stroke;
}

}  // namespace platform::uinput
