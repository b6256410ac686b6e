// What each of the add-on's messages does on an evdev device: one message, one frame.
//
// - B_MOUSE_MOVED: REL_X as it is, REL_Y negated, back to the kernel's mouse convention (Y down the
//   screen) from the input server's inverted one.
// - B_MOUSE_WHEEL_CHANGED: the add-on counts 2 units a notch; each notch is ±1 on REL_WHEEL and
//   ±120 on REL_WHEEL_HI_RES together. A positive be:wheel_delta_y scrolls down (negative on
//   REL_WHEEL), a positive be:wheel_delta_x scrolls right (positive on REL_HWHEEL).
// - B_MOUSE_DOWN, B_MOUSE_UP: a press or release for each bit of "buttons" that changed. A bit is
//   held by the source whose message pressed it; when that source ends (EndSource) it is released
//   at once, as HeldButtons tells.
// - B_CUT, B_COPY, B_PASTE: Control with the layout's X, C or V; Control and Shift with it when the
//   window with the input focus is a terminal, which keeps Ctrl+C and the like for its programs.
// - B_KEY_DOWN with a "key": Enter or Space. Without one it is a byte of typed text: the bytes one
//   thread sends are decoded as UTF-8, and each character is typed with the key and modifiers of
//   the user's layout. Of the control characters only newline (Enter) and tab type anything, so
//   the carriage return a CRLF settings file leaves on a text is not a second Enter.
//
// A character split over several messages must not be cut by another thread's events, so text is
// put together per source (the enqueueing thread). A sequence left open is typed as Latin-1 when
// the same source sends anything else, when it has been left alone long enough
// (FlushTextIdleSince), or at the end.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/HeldInput.h"
#include "platform/Message.h"
#include "platform/uinput/Frame.h"
#include "platform/uinput/KeyboardLayout.h"
#include "platform/uinput/Utf8Assembler.h"

namespace platform::uinput {

class MessageTranslator {
 public:
  using Clock = std::chrono::steady_clock;
  using Warn = std::function<void(const std::string&)>;
  // Whether the window with the input focus is a terminal; none: it never is.
  using TerminalQuery = std::function<bool()>;

  // `warn` hears of each character the layout cannot type, once per character. `focus_is_terminal`
  // is asked at each clipboard command, on the thread that translates it.
  MessageTranslator(const KeyboardLayout& layout, Warn warn, TerminalQuery focus_is_terminal = {});

  // `now` matters only for B_KEY_DOWN: a byte of text is the only message that may wait.
  void Translate(const BMessage& message, uint64_t source, Clock::time_point now, FrameWriter& out);
  // Types the open sequences whose last byte came at `cutoff` or earlier.
  void FlushTextIdleSince(Clock::time_point cutoff, FrameWriter& out);
  void FlushAllText(FrameWriter& out);
  // Types what is open of `source`'s text, as anything else it sends would.
  void FlushSource(uint64_t source, FrameWriter& out);
  // `source` sends nothing more: what is open of its text is typed, and the mouse buttons its
  // messages pressed are released.
  void EndSource(uint64_t source, FrameWriter& out);
  // When the oldest open sequence got its last byte; nothing when none is open.
  std::optional<Clock::time_point> OldestOpenText() const;

  MessageTranslator(const MessageTranslator&) = delete;
  MessageTranslator& operator=(const MessageTranslator&) = delete;

 private:
  struct OpenText {
    uint64_t source;
    Utf8Assembler assembler;
    Clock::time_point last_byte;
  };

  void Motion(const BMessage& message, Frame& frame) const;
  void Wheel(const BMessage& message, Frame& frame);
  void Buttons(const BMessage& message, uint64_t source, Frame& frame);
  void Shortcut(char32_t letter, uint16_t fallback_key, Frame& frame) const;
  void Key(const BMessage& message, uint64_t source, Clock::time_point now, Frame& frame);
  void Type(const CodePoints& characters, Frame& frame);
  void WriteOpenText(OpenText& text, FrameWriter& out);
  OpenText& TextOf(uint64_t source, Clock::time_point now);
  void DropFinished();

  const KeyboardLayout& layout_;
  Warn warn_;
  TerminalQuery focus_is_terminal_;
  HeldButtons buttons_;             // the mask as the button messages left it, and who pressed what
  int32_t wheel_rest_[2] = {0, 0};  // high-resolution units short of a notch: y, x
  std::vector<OpenText> open_;      // few: one per thread typing right now
  std::set<char32_t> warned_;
};

}  // namespace platform::uinput
