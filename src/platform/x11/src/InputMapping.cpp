#include "platform/x11/InputMapping.h"

#include <X11/keysym.h>
#include <linux/input-event-codes.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/InputServerDevice.h"

namespace platform::x11 {
namespace {

constexpr int32 kEnterKey = 0x47;
constexpr int32 kSpaceKey = 0x5e;
constexpr float kUnitsPerNotch = 2;

struct ButtonBit {
  int32 bit;
  unsigned button;
};
constexpr ButtonBit kButtons[] = {
    {B_PRIMARY_MOUSE_BUTTON, 1}, {B_SECONDARY_MOUSE_BUTTON, 3}, {B_TERTIARY_MOUSE_BUTTON, 2}};

// The XTest pointer the server makes has ten buttons; a higher one is refused.
constexpr unsigned kXTestButtons = 10;
// X numbers BTN_SIDE and the buttons after it from 8, past the wheel's 4 to 7.
constexpr unsigned kFirstSideButton = 8;
// X key codes are the kernel's offset by 8, up to 255.
constexpr unsigned kKeycodeOffset = 8;
constexpr unsigned kLastKeycode = 255;
// A runaway value is capped rather than clicked for minutes.
constexpr int64 kMostClicks = 1000;

// How many continuation bytes follow a lead byte; 0 for a byte that starts nothing.
size_t ContinuationsAfter(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

// Whether `next` may follow what is pending: overlong forms, surrogates and code points past
// U+10FFFF are cut off at the second byte.
bool Continues(const std::string& pending, unsigned char next) {
  if (next < 0x80 || next > 0xBF) return false;
  if (pending.size() != 1) return true;
  switch (static_cast<unsigned char>(pending[0])) {
    case 0xE0:
      return next >= 0xA0;
    case 0xED:
      return next <= 0x9F;
    case 0xF0:
      return next >= 0x90;
    case 0xF4:
      return next <= 0x8F;
    default:
      return true;
  }
}

char32_t Decode(const std::string& sequence) {
  const auto lead = static_cast<unsigned char>(sequence[0]);
  char32_t value = lead & (sequence.size() == 2 ? 0x1F : sequence.size() == 3 ? 0x0F : 0x07);
  for (size_t i = 1; i < sequence.size(); ++i) {
    value = (value << 6) | (static_cast<unsigned char>(sequence[i]) & 0x3F);
  }
  return value;
}

}  // namespace

KeySym KeysymForCharacter(char32_t character) {
  if (character == U'\n') return XK_Return;
  if (character == U'\t') return XK_Tab;
  if ((character >= 0x20 && character <= 0x7E) || (character >= 0xA0 && character <= 0xFF)) {
    return character;
  }
  if (character > 0xFF && character <= 0x10FFFF) return 0x01000000 | character;
  return NoSymbol;
}

std::u32string Utf8Reader::Add(std::string_view bytes) {
  std::u32string characters;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (!pending_.empty()) {
      if (Continues(pending_, byte)) {
        pending_ += c;
        if (pending_.size() == needed_ + 1) {
          characters += Decode(pending_);
          pending_.clear();
        }
        continue;
      }
      characters += Flush();
    }
    needed_ = ContinuationsAfter(byte);
    if (needed_ > 0) {
      pending_ = c;
    } else {
      characters += static_cast<char32_t>(byte);
    }
  }
  return characters;
}

std::u32string Utf8Reader::Flush() {
  std::u32string characters;
  for (const char c : pending_) characters += static_cast<char32_t>(static_cast<unsigned char>(c));
  pending_.clear();
  return characters;
}

void InputMapping::TypeAll(const std::u32string& characters) {
  for (const char32_t character : characters) {
    const KeySym keysym = KeysymForCharacter(character);
    if (keysym != NoSymbol) target_.Type(keysym);
  }
}

void InputMapping::Flush(Text& text) {
  TypeAll(text.reader.Flush());
}

std::optional<InputMapping::Time> InputMapping::OldestOpenText() const {
  std::optional<Time> oldest;
  for (const auto& [source, text] : texts_) {
    if (text.reader.Open() && (!oldest || text.last < *oldest)) oldest = text.last;
  }
  return oldest;
}

void InputMapping::FlushQuietText(Time before) {
  for (auto& [source, text] : texts_) {
    if (text.reader.Open() && text.last <= before) Flush(text);
  }
}

void InputMapping::Finish() {
  for (auto& [source, text] : texts_) Flush(text);
  texts_.clear();
  Buttons(buttons_.Update(0, false, 0));
  for (const uint32 code : passed_.TakeAll()) SendPassed(static_cast<uint16>(code), false);
}

void InputMapping::EndSource(Source source) {
  FlushSource(source);
  Buttons({0, buttons_.End(source)});
  for (const uint32 code : passed_.End(source)) SendPassed(static_cast<uint16>(code), false);
}

void InputMapping::FlushSource(Source source) {
  const auto found = texts_.find(source);
  if (found == texts_.end()) return;
  Flush(found->second);
  texts_.erase(found);
}

void InputMapping::Buttons(const HeldButtons::Change& change) {
  for (const ButtonBit& entry : kButtons) {
    if ((change.pressed & entry.bit) != 0) target_.Button(entry.button, true);
    if ((change.released & entry.bit) != 0) target_.Button(entry.button, false);
  }
}

void InputMapping::Clicks(unsigned button, int64 count) {
  for (int64 i = 0; i < std::min(count, kMostClicks); ++i) {
    target_.Button(button, true);
    target_.Button(button, false);
  }
}

void InputMapping::Wheel(float delta, float* rest, unsigned negative, unsigned positive) {
  if (!std::isfinite(delta)) return;
  *rest += delta / kUnitsPerNotch;
  const float notches = std::trunc(*rest);
  *rest -= notches;
  Clicks(notches > 0 ? positive : negative,
         static_cast<int64>(std::min(std::fabs(notches), static_cast<float>(kMostClicks))));
}

void InputMapping::PassThrough(std::span<const InputEvent> events, Source source) {
  // What the source typed before comes first.
  FlushSource(source);
  for (const InputEvent& event : events) {
    if (event.type == EV_KEY) PassKey(event.code, event.value != 0, source);
    if (event.type == EV_REL && event.code == REL_HWHEEL && event.value != 0) {
      Clicks(event.value > 0 ? 7 : 6, std::abs(static_cast<int64>(event.value)));
    }
  }
}

// The server sees a press only when no source held the code yet, and a release only of what was
// held: the kernel's key repeat and a second mouse's press of the same button change nothing.
void InputMapping::PassKey(uint16 code, bool press, Source source) {
  const bool held = passed_.Held(code);
  if (press) {
    if (!held) SendPassed(code, true);
    passed_.Press(source, code);
  } else if (held) {
    SendPassed(code, false);
    passed_.Release(code);
  }
}

void InputMapping::SendPassed(uint16 code, bool press) {
  if (code >= BTN_SIDE && code < BTN_JOYSTICK) {
    const unsigned button = kFirstSideButton + (code - BTN_SIDE);
    if (button <= kXTestButtons) target_.Button(button, press);
  } else if (code != KEY_RESERVED && code < BTN_MISC && code + kKeycodeOffset <= kLastKeycode) {
    target_.Key(code + kKeycodeOffset, press);
  }
}

void InputMapping::Clipboard(KeySym letter) {
  if (focus_is_terminal_ && focus_is_terminal_()) {
    target_.Chord({XK_Control_L, XK_Shift_L}, letter);
  } else {
    target_.Chord({XK_Control_L}, letter);
  }
}

void InputMapping::Deliver(const BMessage& message, Source source, Time now) {
  // Only a source with a run open is remembered, so sources that went leave nothing behind, and
  // a pointer event of a source without one touches no map node.
  auto found = texts_.find(source);
  if (found == texts_.end()) {
    if (message.what != B_KEY_DOWN) {
      Text none{};
      DeliverFrom(message, source, none, now);
      return;
    }
    found = texts_.emplace(source, Text{}).first;
  }
  DeliverFrom(message, source, found->second, now);
  if (!found->second.reader.Open()) texts_.erase(found);
}

void InputMapping::DeliverFrom(const BMessage& message, Source source, Text& text, Time now) {
  if (message.what == B_KEY_DOWN) {
    int32 key = 0;
    if (message.FindInt32("key", &key) == B_OK && (key == kEnterKey || key == kSpaceKey)) {
      Flush(text);
      target_.Chord({}, key == kEnterKey ? XK_Return : XK_space);
      return;
    }
    std::string bytes;
    int8 byte = 0;
    if (message.FindString("bytes", &bytes) != B_OK && message.FindInt8("byte", &byte) == B_OK) {
      bytes.assign(1, static_cast<char>(byte));
    }
    TypeAll(text.reader.Add(bytes));
    text.last = now;
    return;
  }
  Flush(text);
  switch (message.what) {
    case B_MOUSE_MOVED: {
      int32 x = 0, y = 0;
      message.FindInt32("x", &x);
      message.FindInt32("y", &y);
      // Turned back with room for the one int32 whose negation does not fit.
      const int64 down = std::min<int64>(-static_cast<int64>(y), std::numeric_limits<int32>::max());
      if (x != 0 || down != 0) target_.Move(x, static_cast<int>(down));
      break;
    }
    case B_MOUSE_DOWN:
    case B_MOUSE_UP: {
      int32 held = 0;
      if (message.FindInt32("buttons", &held) == B_OK) {
        Buttons(buttons_.Update(held, message.what == B_MOUSE_DOWN, source));
      }
      break;
    }
    case B_MOUSE_WHEEL_CHANGED: {
      float delta = 0;
      if (message.FindFloat("be:wheel_delta_y", &delta) == B_OK) Wheel(delta, &rest_y_, 4, 5);
      if (message.FindFloat("be:wheel_delta_x", &delta) == B_OK) Wheel(delta, &rest_x_, 6, 7);
      break;
    }
    case B_CUT:
      Clipboard(XK_x);
      break;
    case B_COPY:
      Clipboard(XK_c);
      break;
    case B_PASTE:
      Clipboard(XK_v);
      break;
    default:
      break;
  }
}

}  // namespace platform::x11
