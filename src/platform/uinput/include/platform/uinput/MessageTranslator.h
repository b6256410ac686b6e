// The add-on's messages on an evdev device: InputDecoder tells what each one means, and this maps
// each group of its events to one frame.
//
// - Motion: REL_X and REL_Y, each only when it moved, as the kernel's driver sends them.
// - WheelTurn: each notch ±1 on REL_WHEEL or REL_HWHEEL, and the high-resolution units on
//   REL_WHEEL_HI_RES or REL_HWHEEL_HI_RES with it. The wheel turned towards the user is negative
//   on REL_WHEEL (the kernel's convention), to the right positive on REL_HWHEEL.
// - ButtonChange: BTN_LEFT, BTN_RIGHT and BTN_MIDDLE for the primary, secondary and tertiary bits.
// - ClipboardCommand: Control with the layout's X, C or V; Control and Shift with it when the
//   window with the input focus is a terminal, which keeps Ctrl+C and the like for its programs.
// - NamedKey: KEY_ENTER or KEY_SPACE.
// - TypedCharacter: the key and modifiers of the user's layout; a newline is Enter. A character
//   the layout lacks is skipped, with one warning for each such character.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "platform/HeldInput.h"
#include "platform/InputDecoder.h"
#include "platform/Message.h"
#include "platform/uinput/Frame.h"
#include "platform/uinput/KeyboardLayout.h"

namespace platform::uinput {

class MessageTranslator {
 public:
  using Clock = InputDecoder::Clock;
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
  const InputDecoder& Decoder() const { return decoder_; }
  std::optional<Clock::time_point> OldestOpenText() const { return decoder_.OldestOpenText(); }

  MessageTranslator(const MessageTranslator&) = delete;
  MessageTranslator& operator=(const MessageTranslator&) = delete;

 private:
  // A group of decoded events as one frame on `out`.
  class Frames final : public DecodedOutput {
   public:
    Frames(MessageTranslator& translator, FrameWriter& out) : translator_(translator), out_(out) {}
    void Take(std::span<const DecodedEvent> events) override;

   private:
    MessageTranslator& translator_;
    FrameWriter& out_;
  };

  void Add(const DecodedEvent& event, Frame& frame);
  void Shortcut(ClipboardCommand command, Frame& frame) const;
  void Type(char32_t character, Frame& frame);

  const KeyboardLayout& layout_;
  Warn warn_;
  TerminalQuery focus_is_terminal_;
  InputDecoder decoder_;
  std::set<char32_t> warned_;
};

}  // namespace platform::uinput
