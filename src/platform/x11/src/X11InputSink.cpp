/*
 * Turns input messages and raw event frames into fake X input through XTest. Deliver, PassThrough
 * and SourceEnded hand their work to mapping_, whose output comes back through Target as XTest
 * requests or key chords; PressShortcut goes to keys_ directly. These four take mutex_ for the
 * connection and the mapping they share, and sync before they let it go. Text that Deliver leaves
 * open is flushed later by quiet_text_, which was given the same mutex.
 */
#include "platform/x11/X11InputSink.h"

#include <X11/extensions/XTest.h>

#include <functional>

#include "platform/desktop/WindowClasses.h"
#include "platform/x11/Ewmh.h"

namespace platform::x11 {

std::unique_ptr<X11InputSink> X11InputSink::Open(const X11SinkOptions& options,
                                                 std::string& error) {
  std::unique_ptr<XConnection> connection = XConnection::Open(
      options.display.empty() ? nullptr : options.display.c_str(), error, options.lost);
  if (connection == nullptr) return nullptr;
  int event_base, error_base, major, minor;
  if (!XTestQueryExtension(connection->display(), &event_base, &error_base, &major, &minor)) {
    error = "the X server on " + connection->name() + " lacks XTest";
    return nullptr;
  }
  return std::unique_ptr<X11InputSink>(
      new X11InputSink(std::move(connection), desktop::TerminalClasses(options.terminals)));
}

// Members are built in the order of their declaration, so x_ must come before keys_, keys_ before
// target_, and target_ before mapping_, as each is handed the one before it.
X11InputSink::X11InputSink(std::unique_ptr<XConnection> connection,
                           std::vector<std::string> terminals)
    : x_(std::move(connection)),
      terminals_(std::move(terminals)),
      keys_(*x_),
      target_(*x_, keys_),
      mapping_(target_, [this] { return FocusIsTerminal(); }),
      quiet_text_(mutex_, mapping_.Decoder(), kTextPause, [this](InputMapping::Time cutoff) {
        mapping_.FlushQuietText(cutoff);
        XSync(x_->display(), False);
      }) {}

bool X11InputSink::FocusIsTerminal() {
  return Ewmh(*x_).FocusedClassIsOneOf(terminals_);
}

X11InputSink::~X11InputSink() {
  // Stopped before the lock is taken, because quiet_text_ works with the same mutex; Finish then
  // has the mapping to itself.
  quiet_text_.Stop();
  std::lock_guard lock(mutex_);
  mapping_.Finish();
  XSync(x_->display(), False);
}

void X11InputSink::Deliver(const BMessage& message) {
  const InputMapping::Source source = CurrentInputSource();
  bool open;
  {
    std::lock_guard lock(mutex_);
    if (x_->Lost()) return;
    mapping_.Deliver(message, source, std::chrono::steady_clock::now());
    XSync(x_->display(), False);
    // Nothing is asked for, but key map changes come all the same; they must not pile up.
    x_->DrainEvents();
    open = mapping_.OldestOpenText().has_value();
  }
  // Woken outside the locked block, so that quiet_text_ does not run straight into a mutex still
  // held here.
  if (open) quiet_text_.Wake();
}

void X11InputSink::PassThrough(std::span<const InputEvent> frame) {
  const InputMapping::Source source = CurrentInputSource();
  std::lock_guard lock(mutex_);
  mapping_.PassThrough(frame, source);
  Sync();
}

void X11InputSink::SourceEnded() {
  const InputMapping::Source source = CurrentInputSource();
  std::lock_guard lock(mutex_);
  mapping_.EndSource(source);
  Sync();
}

bool X11InputSink::PressShortcut(std::span<const uint16> keys) {
  std::lock_guard lock(mutex_);
  if (x_->Lost()) return false;
  const bool pressed = keys_.Chord(keys);
  Sync();
  return pressed;
}

void X11InputSink::Sync() {
  XSync(x_->display(), False);
  x_->DrainEvents();
}

void X11InputSink::Target::Move(int dx, int dy) {
  // The last argument of the XTest calls is a delay in milliseconds; CurrentTime is 0, so nothing
  // is held back.
  XTestFakeRelativeMotionEvent(x_.display(), dx, dy, CurrentTime);
}

void X11InputSink::Target::Button(unsigned button, bool press) {
  XTestFakeButtonEvent(x_.display(), button, press ? True : False, CurrentTime);
}

void X11InputSink::Target::Key(unsigned keycode, bool press) {
  XTestFakeKeyEvent(x_.display(), keycode, press ? True : False, CurrentTime);
}

void X11InputSink::Target::Chord(const std::vector<KeySym>& modifiers, KeySym key) {
  keys_.Chord(modifiers, key);
}

void X11InputSink::Target::Type(KeySym keysym) {
  keys_.Type(keysym);
}

}  // namespace platform::x11
