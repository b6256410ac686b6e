/*
 * An X client for tests that opens windows, asks the window manager to focus or move them, and
 * reads the events they get. Requests are followed by WaitUntil, which checks the wanted state
 * again after each event. Waiting and reading share one connection's queue, so events taken by a
 * wait are gone for later reads.
 */
#include "TestClient.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <stdexcept>

namespace x11_testing {

namespace {

// Throws rather than return null, since the constructor dereferences the connection at once to
// build ewmh_.
std::unique_ptr<platform::x11::XConnection> Connect(const std::string& display) {
  std::string error;
  auto connection = platform::x11::XConnection::Open(display.c_str(), error);
  if (connection == nullptr) throw std::runtime_error(error);
  return connection;
}

constexpr long kWindowEvents = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                               PointerMotionMask | FocusChangeMask | StructureNotifyMask |
                               PropertyChangeMask;

}  // namespace

// Property changes on the root, such as a new client list or active window, are what wake
// WaitUntil.
TestClient::TestClient(const std::string& display) : x_(Connect(display)), ewmh_(*x_) {
  XSelectInput(x_->display(), x_->root(), PropertyChangeMask);
}

// XNextEvent blocks on an empty queue, so callers check XPending first.
void TestClient::Take(XEvent* event) {
  XNextEvent(x_->display(), event);
  // A client must catch up with a changed key map before it reads the keys that follow.
  if (event->type == MappingNotify) XRefreshKeyboardMapping(&event->xmapping);
}

// Events that do not match are dropped, so await events in the order they arrive. What is already
// queued is looked at even with a limit of zero.
std::optional<XEvent> TestClient::Next(const std::function<bool(const XEvent&)>& match,
                                       std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Xlib may already have read events off the socket, where poll would not see them; the queue
    // must be empty before polling.
    while (XPending(x_->display()) > 0) {
      XEvent event;
      Take(&event);
      if (match(event)) return event;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    // The cast rounds down, so one is added: with 5.7 ms left, count is 5 and poll waits up to 6,
    // not waking just short of the deadline.
    pollfd socket{ConnectionNumber(x_->display()), POLLIN, 0};
    ::poll(&socket, 1, static_cast<int>(left.count()) + 1);
  }
}

// The round trip brings in the events of all requests the server has handled so far, so an empty
// result means none came. Events that do not match are dropped too.
std::vector<XEvent> TestClient::Received(const std::function<bool(const XEvent&)>& match) {
  XSync(x_->display(), False);
  std::vector<XEvent> found;
  while (XPending(x_->display()) > 0) {
    XEvent event;
    Take(&event);
    if (match(event)) found.push_back(event);
  }
  return found;
}

// The condition is checked before the time, so it gets a last look after the final wait. It
// discards the events it wakes on.
bool TestClient::WaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kEventLimit;
  for (;;) {
    if (done()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // Any event may be the change; the check looks again after each.
    Next([](const XEvent&) { return true; }, left);
  }
}

// Properties are set before mapping, because the window manager reads them when it takes the
// window on. Returns None if it does not do so in time.
Window TestClient::Open(const WindowSpec& spec) {
  Display* display = x_->display();
  const Window window = XCreateSimpleWindow(display, x_->root(), spec.x, spec.y, spec.width,
                                            spec.height, 0, 0, WhitePixel(display, 0));
  XSelectInput(display, window, kWindowEvents);
  XStoreName(display, window, spec.title.c_str());
  XChangeProperty(display, window, x_->atom("_NET_WM_NAME"), x_->atom("UTF8_STRING"), 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(spec.title.data()),
                  static_cast<int>(spec.title.size()));
  XClassHint hint{const_cast<char*>(spec.instance.c_str()),
                  const_cast<char*>(spec.class_name.c_str())};
  XSetClassHint(display, window, &hint);
  XSizeHints size{};
  size.flags = USPosition | USSize;
  size.x = spec.x;
  size.y = spec.y;
  size.width = static_cast<int>(spec.width);
  size.height = static_cast<int>(spec.height);
  XSetWMNormalHints(display, window, &size);
  if (spec.pid) {
    // Xlib takes format 32 data as an array of long, even where long has 64 bits, so the pid is
    // widened first.
    const long pid = *spec.pid;
    XChangeProperty(display, window, x_->atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
  }
  XWMHints hints{};
  hints.flags = InputHint;
  hints.input = spec.accepts_focus ? True : False;
  XSetWMHints(display, window, &hints);
  if (spec.dock) {
    const Atom dock = x_->atom("_NET_WM_WINDOW_TYPE_DOCK");
    XChangeProperty(display, window, x_->atom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dock), 1);
  }
  XMapWindow(display, window);
  XFlush(display);
  // Being listed and having WM_STATE are separate steps of the window manager, so both are
  // awaited.
  const bool managed = WaitUntil([&] {
    const std::vector<Window> clients = ewmh_.ClientList();
    return std::find(clients.begin(), clients.end(), window) != clients.end() &&
           x_->Longs(window, "WM_STATE", x_->atom("WM_STATE")).has_value();
  });
  return managed ? window : None;
}

bool TestClient::Focus(Window window) {
  XWarpPointer(x_->display(), None, window, 0, 0, 0, 0, 10, 10);
  // The 2 marks the request as a pager's, that is, the user's own wish, which window managers may
  // heed where they would refuse an application.
  x_->SendToRoot(window, "_NET_ACTIVE_WINDOW", {2, CurrentTime, 0, 0, 0});
  return WaitUntil([&] {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(x_->display(), &focus, &revert);
    // The X focus and the window manager's active window can change at different moments; both
    // must name the window.
    return focus == window && ewmh_.ActiveWindow() == window;
  });
}

bool TestClient::MoveToDesktop(Window window, unsigned long desktop) {
  x_->SendToRoot(window, "_NET_WM_DESKTOP", {static_cast<long>(desktop), 2, 0, 0, 0});
  return WaitUntil([&] { return ewmh_.DesktopOf(window) == desktop; });
}

// Captures by value, so the matcher may outlive this call.
std::function<bool(const XEvent&)> EventOn(Window window, int type) {
  return [=](const XEvent& event) { return event.type == type && event.xany.window == window; };
}

}  // namespace x11_testing
