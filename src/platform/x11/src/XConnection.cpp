#include "platform/x11/XConnection.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <mutex>

// Last, for LockDisplay alone: it defines min and max as macros, which no header after it may see.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace platform::x11 {
namespace {

// Protocol errors are the normal race of a desktop whose windows come and go; the requests that
// matter check their results instead.
int IgnoreProtocolError(Display*, XErrorEvent*) {
  return 0;
}

// Xlib's own would print a line of its own before each connection's exit handler runs; the owner
// of the connection says what a lost server means to it.
int QuietIOError(Display*) {
  return 0;
}

void PrepareXlib() {
  static std::once_flag once;
  std::call_once(once, [] {
    XInitThreads();
    XSetErrorHandler(IgnoreProtocolError);
    XSetIOErrorHandler(QuietIOError);
  });
}

// A property read whose buffer Xlib allocated, released on every path.
struct Property {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned char* data = nullptr;
  ~Property() {
    if (data != nullptr) XFree(data);
  }
};

bool Read(Display* display, Window window, Atom property, Atom type, Property* out) {
  unsigned long remaining = 0;
  // 1 << 20 longs is far beyond any list a desktop holds.
  const int status =
      XGetWindowProperty(display, window, property, 0, 1L << 20, False, type, &out->type,
                         &out->format, &out->count, &remaining, &out->data);
  return status == Success && out->type == type && out->data != nullptr;
}

}  // namespace

std::unique_ptr<XConnection> XConnection::Open(const char* display_name, std::string& error,
                                               LostHandler lost) {
  PrepareXlib();
  Display* display = XOpenDisplay(display_name);
  if (display == nullptr) {
    const char* shown = XDisplayName(display_name);
    error = std::string("cannot open the X display \"") + (shown != nullptr ? shown : "") + "\"";
    return nullptr;
  }
  return std::unique_ptr<XConnection>(new XConnection(display, std::move(lost)));
}

XConnection::XConnection(Display* display, LostHandler lost)
    : display_(display), root_(DefaultRootWindow(display)), on_lost_(std::move(lost)) {
  XSetIOErrorExitHandler(display_, OnLost, this);
}

void XConnection::OnLost(Display* display, void* connection) {
  // Xlib's I/O error path is written for a process about to exit: it takes the display's user
  // lock (XLockDisplay's), which the next request from another thread, and the close, would wait
  // for forever, so that is given back; and it lets go of the display's own lock that the request
  // under way holds, which that request lets go of again as it returns, so it is taken back.
  XUnlockDisplay(display);
  LockDisplay(display);
  auto* self = static_cast<XConnection*>(connection);
  if (!self->lost_.exchange(true) && self->on_lost_) {
    self->on_lost_("the X server of display " + self->name() + " went away");
  }
}

XConnection::~XConnection() {
  // A server found gone only by the close is no news to anyone: the owner is done with it.
  lost_.store(true);
  XCloseDisplay(display_);
}

std::string XConnection::name() const {
  return DisplayString(display_);
}

Atom XConnection::atom(const char* name) {
  const auto found = atoms_.find(name);
  if (found != atoms_.end()) return found->second;
  const Atom atom = XInternAtom(display_, name, False);
  atoms_.emplace(name, atom);
  return atom;
}

std::optional<std::vector<unsigned long>> XConnection::Longs(Window window, const char* property,
                                                             Atom type) {
  Property value;
  if (!Read(display_, window, atom(property), type, &value) || value.format != 32) {
    return std::nullopt;
  }
  // Xlib hands 32-bit items over as longs, whatever the size of a long.
  const auto* items = reinterpret_cast<const unsigned long*>(value.data);
  return std::vector<unsigned long>(items, items + value.count);
}

std::optional<unsigned long> XConnection::Long(Window window, const char* property, Atom type) {
  const std::optional<std::vector<unsigned long>> items = Longs(window, property, type);
  if (!items || items->empty()) return std::nullopt;
  return items->front();
}

std::optional<std::string> XConnection::Bytes(Window window, const char* property, Atom type) {
  Property value;
  if (!Read(display_, window, atom(property), type, &value) || value.format != 8) {
    return std::nullopt;
  }
  return std::string(reinterpret_cast<const char*>(value.data), value.count);
}

void XConnection::SendToRoot(Window window, const char* type, const std::array<long, 5>& data) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = atom(type);
  event.xclient.format = 32;
  for (size_t i = 0; i < data.size(); ++i) event.xclient.data.l[i] = data[i];
  XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display_);
}

void XConnection::DrainEvents() {
  XEvent event;
  while (!Lost() && XPending(display_) > 0) {
    XNextEvent(display_, &event);
    // Every client gets these, asked for or not; the key lookups need the map they announce.
    if (event.type == MappingNotify) XRefreshKeyboardMapping(&event.xmapping);
  }
}

bool XConnection::WaitUntil(std::chrono::milliseconds timeout, const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    // A socket that is gone is always readable: nothing is left to wait for.
    if (Lost()) return false;
    // The check's own round trips may have queued events; only an empty queue means waiting.
    if (XPending(display_) > 0) {
      DrainEvents();
      continue;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return done();
    pollfd socket{ConnectionNumber(display_), POLLIN, 0};
    ::poll(&socket, 1, static_cast<int>(left.count()) + 1);
  }
}

}  // namespace platform::x11
