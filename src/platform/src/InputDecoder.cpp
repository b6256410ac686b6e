#include "platform/InputDecoder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/InputServerDevice.h"

namespace platform {
namespace {

// The input server's key numbers of the two keys the add-on presses by name.
constexpr int32 kEnterKeyNumber = 0x47;
constexpr int32 kSpaceKeyNumber = 0x5e;

constexpr float kAddonUnitsPerNotch = 2;

int32 Downwards(int32 y) {
  return y == std::numeric_limits<int32>::min() ? std::numeric_limits<int32>::max() : -y;
}

std::optional<NamedKey> KeyOf(const BMessage& message) {
  int32 key = 0;
  if (message.FindInt32("key", &key) != B_OK) return std::nullopt;
  if (key == kEnterKeyNumber) return NamedKey::kEnter;
  if (key == kSpaceKeyNumber) return NamedKey::kSpace;
  return std::nullopt;
}

bool IsTextByte(const BMessage& message) {
  return message.what == B_KEY_DOWN && !KeyOf(message);
}

// A line break and a tab are keys a text may mean. Any other control character (a CRLF line's
// carriage return, a stray escape) is left out: a line break typed for a carriage return would
// come twice.
bool Typed(char32_t character) {
  const bool control = character < 0x20 || (character >= 0x7f && character < 0xa0);
  return !control || character == U'\n' || character == U'\t';
}

}  // namespace

void InputDecoder::Decode(const BMessage& message, InputSource source, Clock::time_point now,
                          DecodedOutput& out) {
  // Whatever else the source sends ends its text: what is open of it goes first, as Latin-1.
  if (!IsTextByte(message)) FlushSource(source, out);
  switch (message.what) {
    case B_MOUSE_MOVED: {
      int32 x = 0, y = 0;
      message.FindInt32("x", &x);
      message.FindInt32("y", &y);
      if (x != 0 || y != 0) group_.emplace_back(Motion{x, Downwards(y)});
      break;
    }
    case B_MOUSE_WHEEL_CHANGED:
      Wheel(message);
      break;
    case B_MOUSE_DOWN:
    case B_MOUSE_UP: {
      int32 buttons = 0;
      if (message.FindInt32("buttons", &buttons) != B_OK) break;
      const HeldButtons::Change change =
          buttons_.Update(buttons, message.what == B_MOUSE_DOWN, source);
      if (change.pressed != 0 || change.released != 0) {
        group_.emplace_back(ButtonChange{change.pressed, change.released});
      }
      break;
    }
    case B_CUT:
      group_.emplace_back(ClipboardCommand::kCut);
      break;
    case B_COPY:
      group_.emplace_back(ClipboardCommand::kCopy);
      break;
    case B_PASTE:
      group_.emplace_back(ClipboardCommand::kPaste);
      break;
    case B_KEY_DOWN:
      if (const std::optional<NamedKey> key = KeyOf(message)) {
        group_.emplace_back(*key);
      } else {
        Text(message, source, now);
      }
      break;
    default:
      break;  // no input
  }
  Emit(out);
}

void InputDecoder::Wheel(const BMessage& message) {
  static constexpr const char* kFields[] = {"be:wheel_delta_y", "be:wheel_delta_x"};
  int32 notches[2] = {0, 0}, high[2] = {0, 0};
  for (size_t axis = 0; axis < 2; ++axis) {
    float delta = 0;
    if (message.FindFloat(kFields[axis], &delta) != B_OK) continue;
    const double units =
        static_cast<double>(delta) * WheelTurn::kHighResolutionPerNotch / kAddonUnitsPerNotch;
    constexpr double kLimit = std::numeric_limits<int32>::max() / 2;
    if (!std::isfinite(units) || std::fabs(units) > kLimit) continue;
    high[axis] = static_cast<int32>(std::lround(units));
    const int32 total = wheel_rest_[axis] + high[axis];
    notches[axis] = total / WheelTurn::kHighResolutionPerNotch;
    wheel_rest_[axis] = total - notches[axis] * WheelTurn::kHighResolutionPerNotch;
  }
  if (high[0] != 0 || high[1] != 0) {
    group_.emplace_back(WheelTurn{notches[0], notches[1], high[0], high[1]});
  }
}

void InputDecoder::Text(const BMessage& message, InputSource source, Clock::time_point now) {
  std::string bytes;
  if (message.FindString("bytes", &bytes) != B_OK) {
    int8 byte = 0;
    if (message.FindInt8("byte", &byte) != B_OK) return;
    bytes.assign(1, static_cast<char>(byte));
  }
  if (bytes.empty()) return;
  auto text = std::find_if(open_.begin(), open_.end(),
                           [source](const OpenText& open) { return open.source == source; });
  if (text == open_.end()) text = open_.insert(open_.end(), {source, {}, now});
  text->last_byte = now;
  for (const char byte : bytes) AddCharacters(text->assembler.Feed(static_cast<uint8>(byte)));
  if (!text->assembler.Pending()) open_.erase(text);
}

void InputDecoder::AddCharacters(const CodePoints& characters) {
  for (size_t i = 0; i < characters.count; ++i) {
    if (Typed(characters.items[i])) group_.emplace_back(TypedCharacter{characters.items[i]});
  }
}

void InputDecoder::Emit(DecodedOutput& out) {
  if (!group_.empty()) out.Take(group_);
  group_.clear();
}

template <typename Chosen>
void InputDecoder::FlushWhere(DecodedOutput& out, Chosen chosen) {
  for (OpenText& text : open_) {
    if (!chosen(text)) continue;
    AddCharacters(text.assembler.Flush());
    Emit(out);
  }
  std::erase_if(open_, [](const OpenText& text) { return !text.assembler.Pending(); });
}

void InputDecoder::FlushSource(InputSource source, DecodedOutput& out) {
  FlushWhere(out, [source](const OpenText& text) { return text.source == source; });
}

void InputDecoder::FlushIdleSince(Clock::time_point cutoff, DecodedOutput& out) {
  FlushWhere(out, [cutoff](const OpenText& text) { return text.last_byte <= cutoff; });
}

void InputDecoder::FlushAll(DecodedOutput& out) {
  FlushWhere(out, [](const OpenText&) { return true; });
}

void InputDecoder::EndSource(InputSource source, DecodedOutput& out) {
  FlushSource(source, out);
  if (const int32 released = buttons_.End(source); released != 0) {
    group_.emplace_back(ButtonChange{0, released});
  }
  Emit(out);
}

void InputDecoder::ReleaseButtons(DecodedOutput& out) {
  const HeldButtons::Change change = buttons_.Update(0, false, 0);
  if (change.released != 0) group_.emplace_back(ButtonChange{0, change.released});
  Emit(out);
}

std::optional<InputDecoder::Clock::time_point> InputDecoder::OldestOpenText() const {
  std::optional<Clock::time_point> oldest;
  for (const OpenText& text : open_) {
    if (!oldest || text.last_byte < *oldest) oldest = text.last_byte;
  }
  return oldest;
}

}  // namespace platform
