#include "platform/x11/InputMapping.h"

#include <X11/keysym.h>
#include <linux/input-event-codes.h>

#include <algorithm>
#include <cstdlib>

#include "platform/InputServerDevice.h"

namespace platform::x11 {
namespace {

struct ButtonBit {
  int32 bit;
  unsigned button;
};
// X numbers the middle button 2 and the right one 3, so the tertiary bit goes with 2.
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

void InputMapping::Deliver(const BMessage& message, Source source, Time now) {
  decoder_.Decode(message, source, now, events_);
}

void InputMapping::FlushQuietText(Time before) {
  decoder_.FlushIdleSince(before, events_);
}

void InputMapping::Finish() {
  decoder_.FlushAll(events_);
  decoder_.ReleaseButtons(events_);
  for (const uint32 code : passed_.TakeAll()) SendPassed(static_cast<uint16>(code), false);
}

void InputMapping::EndSource(Source source) {
  decoder_.EndSource(source, events_);
  for (const uint32 code : passed_.End(source)) SendPassed(static_cast<uint16>(code), false);
}

void InputMapping::Events::Take(std::span<const DecodedEvent> events) {
  for (const DecodedEvent& event : events) mapping_.Map(event);
}

void InputMapping::Map(const DecodedEvent& event) {
  if (const auto* motion = std::get_if<Motion>(&event)) {
    target_.Move(motion->dx, motion->dy);
  } else if (const auto* turn = std::get_if<WheelTurn>(&event)) {
    Clicks(turn->notches_down > 0 ? 5 : 4, std::abs(int64{turn->notches_down}));
    Clicks(turn->notches_right > 0 ? 7 : 6, std::abs(int64{turn->notches_right}));
  } else if (const auto* change = std::get_if<ButtonChange>(&event)) {
    Buttons(*change);
  } else if (const auto* command = std::get_if<ClipboardCommand>(&event)) {
    Clipboard(*command);
  } else if (const auto* key = std::get_if<NamedKey>(&event)) {
    target_.Chord({}, *key == NamedKey::kEnter ? XK_Return : XK_space);
  } else if (const auto* typed = std::get_if<TypedCharacter>(&event)) {
    const KeySym keysym = KeysymForCharacter(typed->character);
    if (keysym != NoSymbol) target_.Type(keysym);
  }
}

void InputMapping::Buttons(const ButtonChange& change) {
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

void InputMapping::Clipboard(ClipboardCommand command) {
  static constexpr KeySym kLetters[] = {XK_x, XK_c, XK_v};
  const KeySym letter = kLetters[static_cast<size_t>(command)];
  if (focus_is_terminal_ && focus_is_terminal_()) {
    target_.Chord({XK_Control_L, XK_Shift_L}, letter);
  } else {
    target_.Chord({XK_Control_L}, letter);
  }
}

void InputMapping::PassThrough(std::span<const InputEvent> events, Source source) {
  // What the source typed before comes first.
  decoder_.FlushSource(source, events_);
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

}  // namespace platform::x11
