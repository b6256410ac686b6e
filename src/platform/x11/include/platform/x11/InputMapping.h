// How the add-on's input events become X input, apart from any X server: motion, buttons, the
// wheel, keys, the clipboard commands and typed text.
//
// - B_MOUSE_MOVED moves the pointer by ("x", -"y"): the add-on turned the mouse's Y around for a
//   screen whose Y grows downwards, and X, like the kernel's mouse driver, takes the mouse's own.
// - B_MOUSE_DOWN and B_MOUSE_UP carry the buttons held; each bit that changed presses or releases
//   its X button: primary 1, secondary 3, tertiary 2.
// - B_MOUSE_WHEEL_CHANGED: 2 units of "be:wheel_delta_y" are one notch, a click of button 5 (down)
//   for a positive delta, which is the wheel turned towards the user, and of button 4 (up) for a
//   negative one; "be:wheel_delta_x" the same with 7 (right) and 6 (left). Parts of a notch add up.
// - B_CUT, B_COPY and B_PASTE are Ctrl+X, Ctrl+C and Ctrl+V, or Ctrl+Shift+X, C and V when the
//   window with the input focus is a terminal, which keeps Ctrl+C and the like for its programs.
// - B_KEY_DOWN with the "key" of Enter (0x47) or Space (0x5e) presses Return or space. Any other
//   B_KEY_DOWN is text: its "bytes" (or its one "byte"), read together with those of the key
//   messages from the same source right before and after it as UTF-8, so a character may come one
//   byte a message. A byte that cannot be read as UTF-8 is taken as Latin-1. Each character is
//   typed by its keysym; of the control characters only newline (Return) and tab type anything, so
//   the carriage return a CRLF settings file leaves on a text is not a second Return.
// - The "modifiers" field is not replayed: the keys the user holds are held on the server already.
// Any other message ends its source's run of text, and is otherwise ignored. A source is the
// thread that enqueues (one mouse's reader), so two mice typing at once never cut each other's
// characters; a run left open is typed as Latin-1 when its source sends anything else, when the
// caller finds it quiet (FlushQuietText), or at the end (Finish).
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
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/HeldInput.h"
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

// Reads UTF-8 that arrives a few bytes at a time.
class Utf8Reader {
 public:
  // The characters the bytes complete; a byte that breaks a sequence gives the bytes before it
  // as Latin-1 and is read again as the start of a new one.
  std::u32string Add(std::string_view bytes);
  // What is left of an unfinished sequence, as Latin-1.
  std::u32string Flush();
  bool Open() const { return !pending_.empty(); }

 private:
  std::string pending_;
  size_t needed_ = 0;
};

class InputMapping {
 public:
  using Source = size_t;
  using Time = std::chrono::steady_clock::time_point;

  // Whether the window with the input focus is a terminal; none: it never is.
  using TerminalQuery = std::function<bool()>;

  explicit InputMapping(InputTarget& target, TerminalQuery focus_is_terminal = {})
      : target_(target), focus_is_terminal_(std::move(focus_is_terminal)) {}
  // `now` is when the message came, for FlushQuietText.
  void Deliver(const BMessage& message, Source source, Time now);
  // When the run of text that has waited longest for its next byte got its last one; none when no
  // run is open.
  std::optional<Time> OldestOpenText() const;
  // Types, as Latin-1, what is open of every run whose last byte came at `before` or earlier.
  void FlushQuietText(Time before);
  // One frame a grabbed mouse passed through, from `source`.
  void PassThrough(std::span<const InputEvent> events, Source source);
  // `source` sends nothing more: what is open of its text is typed, and what it holds released.
  void EndSource(Source source);
  // Types what is open of every run and releases the buttons and keys still held.
  void Finish();

 private:
  struct Text {
    Utf8Reader reader;
    Time last;
  };
  void DeliverFrom(const BMessage& message, Source source, Text& text, Time now);
  void Flush(Text& text);
  void FlushSource(Source source);
  void TypeAll(const std::u32string& characters);
  void Buttons(const HeldButtons::Change& change);
  void Wheel(float delta, float* rest, unsigned negative, unsigned positive);
  void Clicks(unsigned button, int64 count);
  void PassKey(uint16 code, bool press, Source source);
  // A passed key or button as X shows it, or nothing.
  void SendPassed(uint16 code, bool press);
  void Clipboard(KeySym letter);

  InputTarget& target_;
  const TerminalQuery focus_is_terminal_;
  std::map<Source, Text> texts_;
  HeldButtons buttons_;
  HeldCodes passed_;  // by the kernel's code
  float rest_x_ = 0, rest_y_ = 0;
};

}  // namespace platform::x11
