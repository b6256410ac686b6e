// The add-on's input messages as a few plain events, the same for every sink: what a message
// means is decided here once, and a sink only maps these events onto its device.
//
// - B_MOUSE_MOVED: Motion by ("x", -"y"). The message's Y grows up the screen; a device's, the
//   kernel's and X's, grows down. The one Y whose negation does not fit becomes the highest.
//   A move of nothing is no event.
// - B_MOUSE_WHEEL_CHANGED: a WheelTurn. The add-on counts 2 units a notch; a turn carries, per
//   axis, the whole notches and the high-resolution units (120 a notch) the message moved. A
//   positive "be:wheel_delta_y" is the wheel turned towards the user (scrolls down), a positive
//   "be:wheel_delta_x" scrolls right. Parts of a notch add up until they make one, as a
//   high-resolution mouse's would. An axis that did not move, is not a number or is past any
//   wheel (beyond a quarter of int32's range in high-resolution units) is left out.
// - B_MOUSE_DOWN, B_MOUSE_UP: a ButtonChange of the bits of "buttons" that changed, as
//   HeldButtons tells: a bit is held by the source whose message pressed it.
// - B_CUT, B_COPY, B_PASTE: a ClipboardCommand.
// - B_KEY_DOWN with the "key" of Enter (0x47) or Space (0x5e): a NamedKey. Any other B_KEY_DOWN
//   is text: its "bytes" (or its one "byte"), read with those of the same source's key messages
//   before and after it as UTF-8 (Utf8Assembler), so a character may come a byte a message. Each
//   character is a TypedCharacter; of the control characters only newline and tab are, so the
//   carriage return a CRLF settings file leaves on a text is not a second line break.
// - The "modifiers" field means nothing here: the keys the user holds are held on the desktop.
//
// Any other message of a source ends its text: what is open of it comes first, as Latin-1. So
// does a quiet period (FlushIdleSince, which QuietText calls), the source's end (EndSource) or
// the sink's (FlushAll). A source is the calling thread (CurrentInputSource), so two mice typing
// at once never cut each other's characters; the decoder keeps a source's text only while a
// sequence of it is open.
//
// Events come in groups (DecodedOutput::Take): a message's own, or what was open of one source's
// text. A sink that writes frames writes a group as one.
//
// Not thread-safe: the sink guards the decoder with the lock it writes its device under, so the
// device sees the events in the order the decoder made them.
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "platform/HeldInput.h"
#include "platform/Message.h"
#include "platform/SupportDefs.h"
#include "platform/Utf8Assembler.h"

namespace platform {

struct Motion {
  int32 dx = 0;
  int32 dy = 0;  // grows down the screen
  bool operator==(const Motion&) const = default;
};

struct WheelTurn {
  static constexpr int32 kHighResolutionPerNotch = 120;
  // Towards the user (down) and to the right are positive. A high-resolution count of zero is an
  // axis that did not move.
  int32 notches_down = 0, notches_right = 0;
  int32 high_resolution_down = 0, high_resolution_right = 0;
  bool operator==(const WheelTurn&) const = default;
};

struct ButtonChange {
  int32 pressed = 0;  // the add-on's button bits (B_PRIMARY_MOUSE_BUTTON, ...)
  int32 released = 0;
  bool operator==(const ButtonChange&) const = default;
};

enum class ClipboardCommand { kCut, kCopy, kPaste };

enum class NamedKey { kEnter, kSpace };

struct TypedCharacter {
  char32_t character = 0;  // never a control character but newline and tab
  bool operator==(const TypedCharacter&) const = default;
};

using DecodedEvent =
    std::variant<Motion, WheelTurn, ButtonChange, ClipboardCommand, NamedKey, TypedCharacter>;

class DecodedOutput {
 public:
  virtual ~DecodedOutput() = default;
  // One group, never empty; valid only during the call, which does not call the decoder back.
  virtual void Take(std::span<const DecodedEvent> events) = 0;
};

class InputDecoder {
 public:
  using Clock = std::chrono::steady_clock;

  // `now` is when the message came; only a text byte keeps it, for FlushIdleSince.
  void Decode(const BMessage& message, InputSource source, Clock::time_point now,
              DecodedOutput& out);
  // What is open of `source`'s text, as anything else it sends would end it.
  void FlushSource(InputSource source, DecodedOutput& out);
  // What is open of every source whose last byte came at `cutoff` or earlier.
  void FlushIdleSince(Clock::time_point cutoff, DecodedOutput& out);
  void FlushAll(DecodedOutput& out);
  // `source` sends nothing more: its open text, then the release of the buttons its messages
  // pressed that are still down.
  void EndSource(InputSource source, DecodedOutput& out);
  // The release of every button down, for a sink that goes.
  void ReleaseButtons(DecodedOutput& out);
  // When the text that has waited longest for its next byte got its last one; none when no text
  // is open.
  std::optional<Clock::time_point> OldestOpenText() const;

 private:
  struct OpenText {
    InputSource source;
    Utf8Assembler assembler;
    Clock::time_point last_byte;
  };

  void Wheel(const BMessage& message);
  void Text(const BMessage& message, InputSource source, Clock::time_point now);
  void AddCharacters(const CodePoints& characters);
  template <typename Chosen>
  void FlushWhere(DecodedOutput& out, Chosen chosen);
  void Emit(DecodedOutput& out);

  HeldButtons buttons_;           // the mask as the button messages left it, and who pressed what
  int32 wheel_rest_[2] = {0, 0};  // high-resolution units short of a notch: down, right
  std::vector<OpenText> open_;    // few: one per source typing right now
  std::vector<DecodedEvent> group_;  // the group being made, kept to spare an allocation a message
};

}  // namespace platform
