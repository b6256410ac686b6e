#include "platform/uinput/MessageTranslator.h"

#include <fmt/format.h>

#include "platform/InputServerDevice.h"
#include "platform/uinput/CharacterNames.h"

namespace platform::uinput {

namespace {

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

void AddButtons(const ButtonChange& change, Frame& frame) {
  static constexpr std::pair<int32_t, uint16_t> kButtons[] = {
      {B_PRIMARY_MOUSE_BUTTON, BTN_LEFT},
      {B_SECONDARY_MOUSE_BUTTON, BTN_RIGHT},
      {B_TERTIARY_MOUSE_BUTTON, BTN_MIDDLE}};
  for (const auto& [bit, code] : kButtons) {
    if ((change.pressed & bit) != 0) frame.Add(EV_KEY, code, 1);
    if ((change.released & bit) != 0) frame.Add(EV_KEY, code, 0);
  }
}

void AddWheel(const WheelTurn& turn, Frame& frame) {
  if (turn.high_resolution_down != 0) {
    if (turn.notches_down != 0) frame.Add(EV_REL, REL_WHEEL, -turn.notches_down);
    frame.Add(EV_REL, REL_WHEEL_HI_RES, -turn.high_resolution_down);
  }
  if (turn.high_resolution_right != 0) {
    if (turn.notches_right != 0) frame.Add(EV_REL, REL_HWHEEL, turn.notches_right);
    frame.Add(EV_REL, REL_HWHEEL_HI_RES, turn.high_resolution_right);
  }
}

}  // namespace

MessageTranslator::MessageTranslator(const KeyboardLayout& layout, Warn warn,
                                     TerminalQuery focus_is_terminal)
    : layout_(layout), warn_(std::move(warn)), focus_is_terminal_(std::move(focus_is_terminal)) {}

void MessageTranslator::Frames::Take(std::span<const DecodedEvent> events) {
  Frame frame;
  for (const DecodedEvent& event : events) translator_.Add(event, frame);
  frame.Close();
  if (!frame.Empty()) out_.Write(frame);
}

void MessageTranslator::Add(const DecodedEvent& event, Frame& frame) {
  if (const auto* motion = std::get_if<Motion>(&event)) {
    if (motion->dx != 0) frame.Add(EV_REL, REL_X, motion->dx);
    if (motion->dy != 0) frame.Add(EV_REL, REL_Y, motion->dy);
  } else if (const auto* turn = std::get_if<WheelTurn>(&event)) {
    AddWheel(*turn, frame);
  } else if (const auto* change = std::get_if<ButtonChange>(&event)) {
    AddButtons(*change, frame);
  } else if (const auto* command = std::get_if<ClipboardCommand>(&event)) {
    Shortcut(*command, frame);
  } else if (const auto* key = std::get_if<NamedKey>(&event)) {
    AddStroke({.key = *key == NamedKey::kEnter ? uint16_t{KEY_ENTER} : uint16_t{KEY_SPACE}}, frame);
  } else if (const auto* typed = std::get_if<TypedCharacter>(&event)) {
    Type(typed->character, frame);
  }
}

// Applications match shortcuts by the letter the key types, so the layout's key for it; a layout
// without the letter gets the US position, where toolkits look next.
void MessageTranslator::Shortcut(ClipboardCommand command, Frame& frame) const {
  static constexpr std::pair<char32_t, uint16_t> kLetters[] = {
      {U'x', KEY_X}, {U'c', KEY_C}, {U'v', KEY_V}};
  const auto [letter, fallback_key] = kLetters[static_cast<size_t>(command)];
  const std::optional<KeyStroke> found = layout_.Find(letter);
  KeyStroke stroke;
  stroke.key = found ? found->key : fallback_key;
  stroke.modifiers[stroke.modifier_count++] = layout_.ControlKey();
  if (focus_is_terminal_ && focus_is_terminal_()) {
    stroke.modifiers[stroke.modifier_count++] = layout_.ShiftKey();
  }
  AddStroke(stroke, frame);
}

void MessageTranslator::Type(char32_t character, Frame& frame) {
  // A line break in a text is the Enter key, as typing it would be.
  if (character == U'\n') character = U'\r';
  const std::optional<KeyStroke> stroke = layout_.Find(character);
  if (!stroke) {
    if (warned_.insert(character).second && warn_) {
      warn_(fmt::format("the keyboard layout {} has no key for {}: not typed",
                        layout_.Description(), DescribeCharacter(character)));
    }
    return;
  }
  if (frame.Room() >= StrokeSize(*stroke)) AddStroke(*stroke, frame);  // never half a stroke
}

void MessageTranslator::Translate(const BMessage& message, uint64_t source, Clock::time_point now,
                                  FrameWriter& out) {
  Frames frames(*this, out);
  decoder_.Decode(message, source, now, frames);
}

void MessageTranslator::FlushTextIdleSince(Clock::time_point cutoff, FrameWriter& out) {
  Frames frames(*this, out);
  decoder_.FlushIdleSince(cutoff, frames);
}

void MessageTranslator::FlushAllText(FrameWriter& out) {
  Frames frames(*this, out);
  decoder_.FlushAll(frames);
}

void MessageTranslator::FlushSource(uint64_t source, FrameWriter& out) {
  Frames frames(*this, out);
  decoder_.FlushSource(source, frames);
}

void MessageTranslator::EndSource(uint64_t source, FrameWriter& out) {
  Frames frames(*this, out);
  decoder_.EndSource(source, frames);
}

}  // namespace platform::uinput
