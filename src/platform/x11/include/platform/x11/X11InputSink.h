// The add-on's input events replayed into an X session through XTest, as InputMapping.h maps
// them, on a connection of the sink's own. A thread of the sink's own types a run of text left
// open (a text may end on an unfinished UTF-8 sequence, and nothing else would end it) once its
// source has been quiet for kTextPause (QuietText). A clipboard command asks the server which
// window has the input focus, and gives a terminal its own keys. Once the server has gone away,
// messages are dropped.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/EventSink.h"
#include "platform/Message.h"
#include "platform/QuietText.h"
#include "platform/x11/InputMapping.h"
#include "platform/x11/KeyInjector.h"
#include "platform/x11/XConnection.h"

namespace platform::x11 {

struct X11SinkOptions {
  std::string display;                 // empty: $DISPLAY
  std::vector<std::string> terminals;  // besides DefaultTerminalClasses()
  // Hears once that the X server went away, from inside the delivery that found out.
  XConnection::LostHandler lost;
};

class X11InputSink final : public EventSink {
 public:
  // Null, with `error` saying why, when no X server answers on the display or it lacks the XTest
  // extension.
  static std::unique_ptr<X11InputSink> Open(const X11SinkOptions& options, std::string& error);
  // How long an unfinished sequence waits for its next byte. The bytes of one text are enqueued
  // back to back, microseconds apart, so this only has to outlast a thread being preempted.
  static constexpr std::chrono::milliseconds kTextPause = QuietText::kDefaultPause;

  // Ends the quiet-text thread, types what is open, releases the buttons still held, and gives
  // the spare key codes back.
  ~X11InputSink() override;
  X11InputSink(const X11InputSink&) = delete;
  X11InputSink& operator=(const X11InputSink&) = delete;

  // Any thread; each message is replayed whole before the next, and the server has taken it all
  // when Deliver returns.
  void Deliver(const BMessage& message) override;
  // As far as X can show it (InputMapping.h).
  void PassThrough(std::span<const InputEvent> frame) override;
  void SourceEnded() override;
  // As KeyInjector::Chord presses kernel key codes.
  bool PressShortcut(std::span<const uint16> keys) override;

 private:
  class Target : public InputTarget {
   public:
    Target(XConnection& x, KeyInjector& keys) : x_(x), keys_(keys) {}
    void Move(int dx, int dy) override;
    void Button(unsigned button, bool press) override;
    void Key(unsigned keycode, bool press) override;
    void Chord(const std::vector<KeySym>& modifiers, KeySym key) override;
    void Type(KeySym keysym) override;

   private:
    XConnection& x_;
    KeyInjector& keys_;
  };

  X11InputSink(std::unique_ptr<XConnection> connection, std::vector<std::string> terminals);
  // With mutex_ held: the server has taken what the mapping sent once this returns.
  void Sync();
  // With mutex_ held.
  bool FocusIsTerminal();

  std::mutex mutex_;
  std::unique_ptr<XConnection> x_;
  const std::vector<std::string> terminals_;
  KeyInjector keys_;
  Target target_;
  InputMapping mapping_;
  QuietText quiet_text_;  // last: its thread starts once everything it uses is there
};

}  // namespace platform::x11
