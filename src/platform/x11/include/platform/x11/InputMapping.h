// How the add-on's input events become X input, apart from any X server: InputDecoder tells what
// each message means, and this maps its events onto the server's.
//
// - Motion moves the pointer by as much.
// - ButtonChange: primary is X's button 1, secondary 3, tertiary 2.
// - WheelTurn: a notch towards the user is a click of button 5 (down), away from the user one of
//   4 (up), to the right one of 7 and to the left one of 6.
// - ClipboardCommand: Ctrl+X, Ctrl+C and Ctrl+V, or Ctrl+Shift+X, C and V when the window with the
//   input focus is a terminal, which keeps Ctrl+C and the like for its programs.
// - NamedKey: Return or space.
// - TypedCharacter: typed by its keysym; a newline is Return.
//
// What a grabbed mouse passes through (PassThrough) is mapped as far as X can show it, as the X
// evdev and libinput drivers number a mouse's buttons: BTN_SIDE and on are buttons 8 and on, as
// far as the XTest pointer's ten buttons go (BTN_FORWARD is 10; BTN_BACK, BTN_TASK and the rest
// have no X button there and are dropped); REL_HWHEEL is clicks of 7 (right) or 6 (left);
// REL_HWHEEL_HI_RES is left out, since the kernel sends REL_HWHEEL with it; a key is its X key
// code (the kernel's code + 8, as far as 255).
//
// A button the add-on's messages press is held by their source, and so is a passed key or button;
// when a source ends (EndSource) what it holds is released, and nothing another source holds.
#pragma once

#include <X11/X.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "platform/HeldInput.h"
#include "platform/InputDecoder.h"
#include "platform/InputEvent.h"
#include "platform/Message.h"
#include "platform/SupportDefs.h"

namespace platform::x11 {

// What the mapping does to the server's input.
class InputTarget {
 public:
  virtual ~InputTarget() = default;
  virtual void Move(int dx, int dy) = 0;
  virtual void Button(unsigned button, bool press) = 0;
  // An X key code (8 to 255).
  virtual void Key(unsigned keycode, bool press) = 0;
  virtual void Chord(const std::vector<KeySym>& modifiers, KeySym key) = 0;
  virtual void Type(KeySym keysym) = 0;
};

// The keysym of a Unicode character: Latin-1's own, Return for newline, Tab for tab, the Unicode
// keysym range above Latin-1, and NoSymbol for every other control character.
KeySym KeysymForCharacter(char32_t character);

class InputMapping {
 public:
  using Source = InputSource;
  using Time = InputDecoder::Clock::time_point;

  // Whether the window with the input focus is a terminal; none: it never is.
  using TerminalQuery = std::function<bool()>;

  explicit InputMapping(InputTarget& target, TerminalQuery focus_is_terminal = {})
      : target_(target), focus_is_terminal_(std::move(focus_is_terminal)) {}
  // `now` is when the message came, for FlushQuietText.
  void Deliver(const BMessage& message, Source source, Time now);
  // When the run of text that has waited longest for its next byte got its last one; none when no
  // run is open.
  std::optional<Time> OldestOpenText() const { return decoder_.OldestOpenText(); }
  const InputDecoder& Decoder() const { return decoder_; }
  // Types, as Latin-1, what is open of every run whose last byte came at `before` or earlier.
  void FlushQuietText(Time before);
  // One frame a grabbed mouse passed through, from `source`.
  void PassThrough(std::span<const InputEvent> events, Source source);
  // `source` sends nothing more: what is open of its text is typed, and what it holds released.
  void EndSource(Source source);
  // Types what is open of every run and releases the buttons and keys still held.
  void Finish();

 private:
  // Each event of a group as X input.
  class Events final : public DecodedOutput {
   public:
    explicit Events(InputMapping& mapping) : mapping_(mapping) {}
    void Take(std::span<const DecodedEvent> events) override;

   private:
    InputMapping& mapping_;
  };

  void Map(const DecodedEvent& event);
  void Buttons(const ButtonChange& change);
  void Clicks(unsigned button, int64 count);
  void PassKey(uint16 code, bool press, Source source);
  // A passed key or button as X shows it, or nothing.
  void SendPassed(uint16 code, bool press);
  void Clipboard(ClipboardCommand command);

  InputTarget& target_;
  const TerminalQuery focus_is_terminal_;
  InputDecoder decoder_;
  Events events_{*this};
  HeldCodes passed_;  // by the kernel's code
};

}  // namespace platform::x11
