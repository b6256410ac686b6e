#include "platform/x11/InputMapping.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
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
  Buttons(0);
}

void InputMapping::Buttons(int32 held) {
  for (const ButtonBit& entry : kButtons) {
    const bool was = (held_ & entry.bit) != 0;
    const bool is = (held & entry.bit) != 0;
    if (was != is) target_.Button(entry.button, is);
  }
  held_ = held;
}

void InputMapping::Wheel(float delta, float* rest, unsigned negative, unsigned positive) {
  if (!std::isfinite(delta)) return;
  *rest += delta / kUnitsPerNotch;
  const float notches = std::trunc(*rest);
  *rest -= notches;
  const unsigned button = notches > 0 ? positive : negative;
  // A runaway value is capped rather than clicked for minutes.
  const int count = static_cast<int>(std::min(std::fabs(notches), 1000.0f));
  for (int i = 0; i < count; ++i) {
    target_.Button(button, true);
    target_.Button(button, false);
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
      DeliverFrom(message, none, now);
      return;
    }
    found = texts_.emplace(source, Text{}).first;
  }
  DeliverFrom(message, found->second, now);
  if (!found->second.reader.Open()) texts_.erase(found);
}

void InputMapping::DeliverFrom(const BMessage& message, Text& text, Time now) {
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
      if (message.FindInt32("buttons", &held) == B_OK) Buttons(held);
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
