#include "platform/uinput/MessageTranslator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "platform/InputServerDevice.h"

namespace platform::uinput {

namespace {

// The input server's key numbers of the two keys the add-on presses by name.
constexpr int32_t kEnterKeyNumber = 0x47;
constexpr int32_t kSpaceKeyNumber = 0x5e;

constexpr int32_t kHighResolutionPerNotch = 120;
constexpr float kAddonUnitsPerNotch = 2;

// The message's Y grows up the screen; the kernel's grows down. Negating the lowest int32 would
// overflow, so it becomes the highest.
int32_t Downwards(int32_t y) {
  return y == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : -y;
}

std::string Describe(char32_t character) {
  std::string text = fmt::format("U+{:04X}", static_cast<uint32_t>(character));
  if (character < 0x20 || (character >= 0x7f && character < 0xa0)) return text;
  char bytes[5] = {};
  if (character < 0x80) {
    bytes[0] = static_cast<char>(character);
  } else if (character < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (character >> 6));
    bytes[1] = static_cast<char>(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    bytes[0] = static_cast<char>(0xE0 | (character >> 12));
    bytes[1] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (character & 0x3F));
  } else {
    bytes[0] = static_cast<char>(0xF0 | (character >> 18));
    bytes[1] = static_cast<char>(0x80 | ((character >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    bytes[3] = static_cast<char>(0x80 | (character & 0x3F));
  }
  return fmt::format("{} '{}'", text, bytes);
}

// A key and its modifiers, down and up again: modifiers first down, last up.
void AddStroke(const KeyStroke& stroke, Frame& frame) {
  for (uint8_t i = 0; i < stroke.modifier_count; ++i) frame.Add(EV_KEY, stroke.modifiers[i], 1);
  frame.Add(EV_KEY, stroke.key, 1);
  frame.Add(EV_KEY, stroke.key, 0);
  for (uint8_t i = stroke.modifier_count; i > 0; --i) frame.Add(EV_KEY, stroke.modifiers[i - 1], 0);
}

size_t StrokeSize(const KeyStroke& stroke) {
  return 2 + 2 * size_t{stroke.modifier_count};
}

// Enter or Space, which the add-on sends with their key numbers.
bool NamedKey(const BMessage& message, int32_t* key) {
  return message.FindInt32("key", key) == B_OK &&
         (*key == kEnterKeyNumber || *key == kSpaceKeyNumber);
}

void AddButtons(const HeldButtons::Change& change, Frame& frame) {
  static constexpr std::pair<int32_t, uint16_t> kButtons[] = {
      {B_PRIMARY_MOUSE_BUTTON, BTN_LEFT},
      {B_SECONDARY_MOUSE_BUTTON, BTN_RIGHT},
      {B_TERTIARY_MOUSE_BUTTON, BTN_MIDDLE}};
  for (const auto& [bit, code] : kButtons) {
    if ((change.pressed & bit) != 0) frame.Add(EV_KEY, code, 1);
    if ((change.released & bit) != 0) frame.Add(EV_KEY, code, 0);
  }
}

// A line break and a tab are keys a text may mean. Any other control character (a CRLF line's
// carriage return, a stray escape) is left out, though a layout has keys for some of them: Enter
// for a carriage return would type a line break twice.
bool Typed(char32_t character) {
  const bool control = character < 0x20 || (character >= 0x7f && character < 0xa0);
  return !control || character == U'\n' || character == U'\t';
}

bool IsTextByte(const BMessage& message) {
  int32_t key = 0;
  return message.what == B_KEY_DOWN && !NamedKey(message, &key);
}

}  // namespace

MessageTranslator::MessageTranslator(const KeyboardLayout& layout, Warn warn,
                                     TerminalQuery focus_is_terminal)
    : layout_(layout), warn_(std::move(warn)), focus_is_terminal_(std::move(focus_is_terminal)) {}

void MessageTranslator::Translate(const BMessage& message, uint64_t source, Clock::time_point now,
                                  FrameWriter& out) {
  // Whatever else the source sends ends its text: what is open of it goes first, as Latin-1.
  if (!IsTextByte(message)) FlushSource(source, out);
  Frame frame;
  switch (message.what) {
    case B_MOUSE_MOVED:
      Motion(message, frame);
      break;
    case B_MOUSE_WHEEL_CHANGED:
      Wheel(message, frame);
      break;
    case B_MOUSE_DOWN:
    case B_MOUSE_UP:
      Buttons(message, source, frame);
      break;
    case B_CUT:
      Shortcut(U'x', KEY_X, frame);
      break;
    case B_COPY:
      Shortcut(U'c', KEY_C, frame);
      break;
    case B_PASTE:
      Shortcut(U'v', KEY_V, frame);
      break;
    case B_KEY_DOWN:
      Key(message, source, now, frame);
      break;
    default:
      break;  // nothing the virtual device can show
  }
  frame.Close();
  if (!frame.Empty()) out.Write(frame);
}

void MessageTranslator::Motion(const BMessage& message, Frame& frame) const {
  int32_t x = 0, y = 0;
  message.FindInt32("x", &x);
  message.FindInt32("y", &y);
  // As the kernel's driver does, an axis that did not move is left out.
  if (x != 0) frame.Add(EV_REL, REL_X, x);
  if (y != 0) frame.Add(EV_REL, REL_Y, Downwards(y));
}

void MessageTranslator::Wheel(const BMessage& message, Frame& frame) {
  struct Axis {
    const char* field;
    uint16_t notches, high_resolution;
    int sign;  // from the message's direction to the kernel's
  };
  static constexpr Axis kAxes[] = {{"be:wheel_delta_y", REL_WHEEL, REL_WHEEL_HI_RES, -1},
                                   {"be:wheel_delta_x", REL_HWHEEL, REL_HWHEEL_HI_RES, +1}};
  for (size_t i = 0; i < 2; ++i) {
    float delta = 0;
    if (message.FindFloat(kAxes[i].field, &delta) != B_OK) continue;
    const double units =
        static_cast<double>(delta) * kHighResolutionPerNotch / kAddonUnitsPerNotch * kAxes[i].sign;
    constexpr double kLimit = std::numeric_limits<int32_t>::max() / 2;
    if (!std::isfinite(units) || std::fabs(units) > kLimit) continue;
    const int32_t high = static_cast<int32_t>(std::lround(units));
    if (high == 0) continue;
    // Parts of a notch add up until they make one, as a high-resolution mouse's would.
    const int32_t total = wheel_rest_[i] + high;
    const int32_t notches = total / kHighResolutionPerNotch;
    wheel_rest_[i] = total - notches * kHighResolutionPerNotch;
    if (notches != 0) frame.Add(EV_REL, kAxes[i].notches, notches);
    frame.Add(EV_REL, kAxes[i].high_resolution, high);
  }
}

void MessageTranslator::Buttons(const BMessage& message, uint64_t source, Frame& frame) {
  int32_t buttons = 0;
  if (message.FindInt32("buttons", &buttons) != B_OK) return;
  AddButtons(buttons_.Update(buttons, message.what == B_MOUSE_DOWN, source), frame);
}

void MessageTranslator::EndSource(uint64_t source, FrameWriter& out) {
  FlushSource(source, out);
  Frame frame;
  AddButtons({0, buttons_.End(source)}, frame);
  frame.Close();
  if (!frame.Empty()) out.Write(frame);
}

// Applications match shortcuts by the letter the key types, so the layout's key for it; a layout
// without the letter gets the US position, where toolkits look next.
void MessageTranslator::Shortcut(char32_t letter, uint16_t fallback_key, Frame& frame) const {
  const std::optional<KeyStroke> found = layout_.Find(letter);
  KeyStroke stroke;
  stroke.key = found ? found->key : fallback_key;
  stroke.modifiers[stroke.modifier_count++] = layout_.ControlKey();
  if (focus_is_terminal_ && focus_is_terminal_()) {
    stroke.modifiers[stroke.modifier_count++] = layout_.ShiftKey();
  }
  AddStroke(stroke, frame);
}

void MessageTranslator::Key(const BMessage& message, uint64_t source, Clock::time_point now,
                            Frame& frame) {
  int32_t key = 0;
  if (NamedKey(message, &key)) {
    KeyStroke stroke;
    stroke.key = key == kEnterKeyNumber ? KEY_ENTER : KEY_SPACE;
    AddStroke(stroke, frame);
    return;
  }
  std::string bytes;
  if (message.FindString("bytes", &bytes) != B_OK) {
    int8 byte = 0;
    if (message.FindInt8("byte", &byte) != B_OK) return;
    bytes.assign(1, static_cast<char>(byte));
  }
  for (const char byte : bytes) {
    Type(TextOf(source, now).assembler.Feed(static_cast<uint8_t>(byte)), frame);
  }
  DropFinished();
}

void MessageTranslator::Type(const CodePoints& characters, Frame& frame) {
  for (size_t i = 0; i < characters.count; ++i) {
    if (!Typed(characters.items[i])) continue;
    // A line break in a text is the Enter key, as typing it would be.
    const char32_t character = characters.items[i] == U'\n' ? U'\r' : characters.items[i];
    const std::optional<KeyStroke> stroke = layout_.Find(character);
    if (!stroke) {
      if (warned_.insert(character).second && warn_) {
        warn_(fmt::format("the keyboard layout {} has no key for {}: not typed",
                          layout_.Description(), Describe(character)));
      }
      continue;
    }
    if (frame.Room() < StrokeSize(*stroke)) return;  // never half a stroke
    AddStroke(*stroke, frame);
  }
}

MessageTranslator::OpenText& MessageTranslator::TextOf(uint64_t source, Clock::time_point now) {
  for (OpenText& text : open_) {
    if (text.source != source) continue;
    text.last_byte = now;
    return text;
  }
  open_.push_back({source, {}, now});
  return open_.back();
}

void MessageTranslator::DropFinished() {
  std::erase_if(open_, [](const OpenText& text) { return !text.assembler.Pending(); });
}

void MessageTranslator::WriteOpenText(OpenText& text, FrameWriter& out) {
  Frame frame;
  Type(text.assembler.Flush(), frame);
  frame.Close();
  if (!frame.Empty()) out.Write(frame);
}

void MessageTranslator::FlushSource(uint64_t source, FrameWriter& out) {
  for (OpenText& text : open_) {
    if (text.source == source) WriteOpenText(text, out);
  }
  DropFinished();
}

void MessageTranslator::FlushTextIdleSince(Clock::time_point cutoff, FrameWriter& out) {
  for (OpenText& text : open_) {
    if (text.last_byte <= cutoff) WriteOpenText(text, out);
  }
  DropFinished();
}

void MessageTranslator::FlushAllText(FrameWriter& out) {
  for (OpenText& text : open_) WriteOpenText(text, out);
  DropFinished();
}

std::optional<MessageTranslator::Clock::time_point> MessageTranslator::OldestOpenText() const {
  std::optional<Clock::time_point> oldest;
  for (const OpenText& text : open_) {
    if (!oldest || text.last_byte < *oldest) oldest = text.last_byte;
  }
  return oldest;
}

}  // namespace platform::uinput
