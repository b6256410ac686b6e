#include "platform/x11/X11InputSink.h"

#include <X11/extensions/XTest.h>

namespace platform::x11 {

std::unique_ptr<X11InputSink> X11InputSink::Open(const std::string& display, std::string* error) {
  std::unique_ptr<XConnection> connection =
      XConnection::Open(display.empty() ? nullptr : display.c_str(), error);
  if (connection == nullptr) return nullptr;
  int event_base, error_base, major, minor;
  if (!XTestQueryExtension(connection->display(), &event_base, &error_base, &major, &minor)) {
    if (error != nullptr) *error = "the X server on " + connection->name() + " lacks XTest";
    return nullptr;
  }
  return std::unique_ptr<X11InputSink>(new X11InputSink(std::move(connection)));
}

X11InputSink::X11InputSink(std::unique_ptr<XConnection> connection)
    : x_(std::move(connection)), keys_(*x_), target_(*x_, keys_), mapping_(target_) {}

X11InputSink::~X11InputSink() {
  std::lock_guard lock(mutex_);
  mapping_.Flush();
}

void X11InputSink::Deliver(const BMessage& message) {
  std::lock_guard lock(mutex_);
  mapping_.Deliver(message);
  XSync(x_->display(), False);
  // Nothing is asked for, but key map changes come all the same; they must not pile up.
  x_->DrainEvents();
}

void X11InputSink::Target::Move(int dx, int dy) {
  XTestFakeRelativeMotionEvent(x_.display(), dx, dy, CurrentTime);
}

void X11InputSink::Target::Button(unsigned button, bool press) {
  XTestFakeButtonEvent(x_.display(), button, press ? True : False, CurrentTime);
}

void X11InputSink::Target::Chord(const std::vector<KeySym>& modifiers, KeySym key) {
  keys_.Chord(modifiers, key);
}

void X11InputSink::Target::Type(KeySym keysym) {
  keys_.Type(keysym);
}

}  // namespace platform::x11
