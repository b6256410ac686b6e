// The add-on's input events replayed into an X session through XTest, as InputMapping.h maps
// them, on a connection of the sink's own.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/EventSink.h"
#include "platform/Message.h"
#include "platform/x11/InputMapping.h"
#include "platform/x11/KeyInjector.h"
#include "platform/x11/XConnection.h"

namespace platform::x11 {

class X11InputSink final : public EventSink {
 public:
  // Null, with `error` saying why, when no X server answers on `display` (empty: $DISPLAY) or it
  // lacks the XTest extension.
  static std::unique_ptr<X11InputSink> Open(const std::string& display, std::string* error);
  // Types what is left of a run of text, and gives the spare key codes back.
  ~X11InputSink() override;
  X11InputSink(const X11InputSink&) = delete;
  X11InputSink& operator=(const X11InputSink&) = delete;

  // Any thread; each message is replayed whole before the next, and the server has taken it all
  // when Deliver returns.
  void Deliver(const BMessage& message) override;

 private:
  class Target : public InputTarget {
   public:
    Target(XConnection& x, KeyInjector& keys) : x_(x), keys_(keys) {}
    void Move(int dx, int dy) override;
    void Button(unsigned button, bool press) override;
    void Chord(const std::vector<KeySym>& modifiers, KeySym key) override;
    void Type(KeySym keysym) override;

   private:
    XConnection& x_;
    KeyInjector& keys_;
  };

  explicit X11InputSink(std::unique_ptr<XConnection> connection);

  std::mutex mutex_;
  std::unique_ptr<XConnection> x_;
  KeyInjector keys_;
  Target target_;
  InputMapping mapping_;
};

}  // namespace platform::x11
