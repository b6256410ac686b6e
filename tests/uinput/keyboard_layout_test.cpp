// The key and modifiers that type a character, in the layouts users have: found from the layout
// itself, so a French or German user's text comes out as typed, and what a layout lacks is
// reported as missing rather than typed as something else.
#include <linux/input-event-codes.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/uinput/KeyboardLayout.h"

namespace {

using platform::uinput::KeyboardLayout;
using platform::uinput::KeyStroke;
using platform::uinput::LayoutNames;

// Uses EXPECT_NE because ASSERT_NE cannot be used in a function that returns a value. On failure
// the caller gets null and has to check it before use.
std::unique_ptr<KeyboardLayout> Compile(const std::string& layout,
                                        const std::string& options = "") {
  std::string error;
  LayoutNames names;
  names.layout = layout;
  names.options = options;
  auto compiled = KeyboardLayout::Compile(names, error);
  EXPECT_NE(compiled, nullptr) << error;
  return compiled;
}

// Puts a stroke in the form the cases are written in. Just the first `modifier_count` entries of
// `modifiers` count, and the key goes last: '@' on a US layout gives KEY_LEFTSHIFT, KEY_2.
std::vector<uint16_t> Keys(const KeyStroke& stroke) {
  std::vector<uint16_t> keys(stroke.modifiers.begin(),
                             stroke.modifiers.begin() + stroke.modifier_count);
  keys.push_back(stroke.key);
  return keys;
}

struct Case {
  const char* name;
  const char* layout;
  char32_t character;
  std::vector<uint16_t> keys;  // modifiers, then the key; empty: the layout has no key for it
};

class KeyboardLayoutTest : public testing::TestWithParam<Case> {};

// A case without keys expects Find() to return nothing, and returns before the stroke is
// dereferenced.
TEST_P(KeyboardLayoutTest, FindsTheStroke) {
  const Case& c = GetParam();
  const auto layout = Compile(c.layout);
  ASSERT_NE(layout, nullptr);
  const std::optional<KeyStroke> stroke = layout->Find(c.character);
  if (c.keys.empty()) {
    EXPECT_FALSE(stroke.has_value());
    return;
  }
  ASSERT_TRUE(stroke.has_value());
  EXPECT_EQ(Keys(*stroke), c.keys);
}

// Key codes name positions by their US legend, so 'a' on a French keyboard is KEY_Q and 'z' on a
// German one is KEY_Y. The digit 7 must come from the main row although the keypad can type it
// too, and the French 2 needs Shift because the bare key gives e acute. The last argument turns
// `name` into the test's name, so names must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Layouts, KeyboardLayoutTest,
    testing::Values(
        Case{"us_letter", "us", U'a', {KEY_A}},
        Case{"us_capital", "us", U'Q', {KEY_LEFTSHIFT, KEY_Q}},
        Case{"us_digit_not_keypad", "us", U'7', {KEY_7}},
        Case{"us_shifted_symbol", "us", U'@', {KEY_LEFTSHIFT, KEY_2}},
        Case{"us_space", "us", U' ', {KEY_SPACE}}, Case{"us_return", "us", U'\r', {KEY_ENTER}},
        Case{"us_tab", "us", U'\t', {KEY_TAB}}, Case{"us_lacks_e_acute", "us", U'\u00E9', {}},
        Case{"us_lacks_cyrillic", "us", U'\u0416', {}},
        Case{"fr_letter_moved", "fr", U'a', {KEY_Q}}, Case{"fr_e_acute", "fr", U'\u00E9', {KEY_2}},
        Case{"fr_shifted_digit", "fr", U'2', {KEY_LEFTSHIFT, KEY_2}},
        Case{"fr_altgr", "fr", U'\u20AC', {KEY_RIGHTALT, KEY_E}},
        Case{"de_letter_moved", "de", U'z', {KEY_Y}},
        Case{"de_umlaut", "de", U'\u00FC', {KEY_LEFTBRACE}},
        Case{"de_altgr", "de", U'@', {KEY_RIGHTALT, KEY_Q}},
        Case{"ru_cyrillic", "ru", U'\u0436', {KEY_SEMICOLON}}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// With the keys swapped, the left Control key locks capitals, and the Caps Lock key it now holds
// Control on is a lock key no stroke uses: the right one is taken.
TEST(KeyboardLayout, ControlIsWhereTheLayoutPutsIt) {
  EXPECT_EQ(Compile("us")->ControlKey(), KEY_LEFTCTRL);
  EXPECT_EQ(Compile("us", "ctrl:swapcaps")->ControlKey(), KEY_RIGHTCTRL);
}

// Keys() must contain the modifiers as well as the keys of a stroke: the euro sign needs both
// KEY_RIGHTALT and KEY_E in it.
TEST(KeyboardLayout, KeysHoldEveryStrokeAndNoLockingKey) {
  const auto layout = Compile("fr");
  const std::vector<uint16_t>& keys = layout->Keys();
  // The binary searches below give meaningful answers on a sorted list alone, so this has to stop
  // the test.
  ASSERT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  // One character for each kind of stroke: a plain letter, one with Shift, an accented letter on a
  // digit key, one with AltGr, and Enter.
  for (const char32_t character : {U'a', U'A', U'\u00E9', U'\u20AC', U'\r'}) {
    const auto stroke = layout->Find(character);
    ASSERT_TRUE(stroke.has_value());
    for (const uint16_t key : Keys(*stroke)) {
      EXPECT_TRUE(std::binary_search(keys.begin(), keys.end(), key)) << key;
    }
  }
  EXPECT_TRUE(std::binary_search(keys.begin(), keys.end(), layout->ControlKey()));
  EXPECT_FALSE(std::binary_search(keys.begin(), keys.end(), uint16_t{KEY_CAPSLOCK}));
  EXPECT_FALSE(std::binary_search(keys.begin(), keys.end(), uint16_t{KEY_NUMLOCK}));
}

TEST(KeyboardLayout, TakesTheEnvironmentsLayoutWhenNoneIsNamed) {
  setenv("XKB_DEFAULT_LAYOUT", "de", 1);
  std::string error;
  const auto layout = KeyboardLayout::Compile({}, error);
  // Unset before the first assertion, since a failing ASSERT returns at once and would leave the
  // German layout to later tests in this process.
  unsetenv("XKB_DEFAULT_LAYOUT");
  ASSERT_NE(layout, nullptr) << error;
  // Tells the layouts apart: on a US layout 'z' would be KEY_Z.
  EXPECT_EQ(layout->Find(U'z')->key, KEY_Y);
  EXPECT_NE(layout->Description().find("de"), std::string::npos) << layout->Description();
}

// A whole keymap as the X server gives it, with two layouts: the one in use is typed in.
std::string KeymapText(const char* layouts) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES);
  const xkb_rule_names names{nullptr, nullptr, layouts, nullptr, nullptr};
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  char* text =
      keymap != nullptr ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
  std::string copy = text != nullptr ? text : "";
  free(text);
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  return copy;
}

TEST(KeyboardLayout, AKeymapIsTypedInItsLayoutInUse) {
  const std::string keymap = KeymapText("us,fr");
  ASSERT_FALSE(keymap.empty());
  std::string error;
  const auto us = KeyboardLayout::CompileKeymap(keymap, 0, error);
  ASSERT_NE(us, nullptr) << error;
  EXPECT_EQ(us->Find(U'a')->key, KEY_A);
  EXPECT_FALSE(us->Find(U'\u00E9').has_value());
  EXPECT_EQ(us->Description(), "English (US)");

  const auto french = KeyboardLayout::CompileKeymap(keymap, 1, error);
  ASSERT_NE(french, nullptr) << error;
  EXPECT_EQ(french->Find(U'a')->key, KEY_Q);
  EXPECT_EQ(Keys(*french->Find(U'A')), (std::vector<uint16_t>{KEY_LEFTSHIFT, KEY_Q}));
  EXPECT_EQ(Keys(*french->Find(U'\u20AC')), (std::vector<uint16_t>{KEY_RIGHTALT, KEY_E}));
  EXPECT_EQ(french->Description(), "French");

  EXPECT_EQ(KeyboardLayout::CompileKeymap(keymap, 2, error), nullptr);
  EXPECT_NE(error.find("no layout 3"), std::string::npos) << error;
  EXPECT_EQ(KeyboardLayout::CompileKeymap("xkb_keymap { nonsense", 0, error), nullptr);
}

// What a virtual keyboard bringing its own keymap hands over: compiled again, the same strokes, in
// the same layout of it.
TEST(KeyboardLayout, ItsKeymapTextCompilesToTheSameTable) {
  const auto german = Compile("de");
  ASSERT_NE(german, nullptr);
  std::string error;
  const auto again = KeyboardLayout::CompileKeymap(german->KeymapText(), german->Group(), error);
  ASSERT_NE(again, nullptr) << error;
  EXPECT_EQ(german->Group(), 0u);
  for (const char32_t character : {U'z', U'Y', U'\u00E4', U'@', U'\u20AC'}) {
    EXPECT_EQ(Keys(*again->Find(character)), Keys(*german->Find(character)))
        << static_cast<uint32_t>(character);
  }

  const auto french = KeyboardLayout::CompileKeymap(KeymapText("us,fr"), 1, error);
  ASSERT_NE(french, nullptr) << error;
  EXPECT_EQ(french->Group(), 1u);
  const auto french_again = KeyboardLayout::CompileKeymap(french->KeymapText(), 1, error);
  ASSERT_NE(french_again, nullptr) << error;
  EXPECT_EQ(french_again->Find(U'a')->key, KEY_Q);
}

// The keys a stroke may use: the keyboard's, but for the keypad, the locks and the power keys.
TEST(KeyboardLayout, TypingKeysAreTheKeyboardsButNoLockKeypadOrPowerKey) {
  for (const uint16_t key : {KEY_ESC, KEY_A, KEY_102ND, KEY_RO, KEY_YEN, KEY_RIGHTALT, KEY_LEFTMETA,
                             KEY_COMPOSE, KEY_MICMUTE}) {
    EXPECT_TRUE(platform::uinput::IsTypingKey(key)) << key;
  }
  for (const uint16_t key :
       {uint16_t{0}, uint16_t{KEY_CAPSLOCK}, uint16_t{KEY_NUMLOCK}, uint16_t{KEY_SCROLLLOCK},
        uint16_t{KEY_KP1}, uint16_t{KEY_KPENTER}, uint16_t{KEY_POWER}, uint16_t{KEY_SLEEP},
        uint16_t{KEY_MICMUTE + 1}, uint16_t{BTN_LEFT}}) {
    EXPECT_FALSE(platform::uinput::IsTypingKey(key)) << key;
  }
}

// An unknown name must give null and an error that repeats the name, not a fallback to some other
// layout.
TEST(KeyboardLayout, AnUnknownLayoutIsAnError) {
  std::string error;
  LayoutNames names;
  names.layout = "no-such-layout";
  EXPECT_EQ(KeyboardLayout::Compile(names, error), nullptr);
  EXPECT_NE(error.find("no-such-layout"), std::string::npos) << error;
}

}  // namespace
