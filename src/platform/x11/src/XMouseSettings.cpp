/*
 * Reads the mouse settings of an X desktop: pointer acceleration from the server, and the
 * double-click time from the property of the XSETTINGS manager, the owner of a per-screen
 * selection. With a callback, a thread sleeps on the X socket and a stop descriptor, and reports
 * the state after the manager or its property changes; without one there is no thread and only
 * Read is used. Read and the thread share the connection and manager_ under mutex_.
 */
#include "platform/x11/XMouseSettings.h"

#include <X11/Xatom.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "platform/x11/XSettings.h"

namespace platform::x11 {
namespace {

constexpr const char* kSettingsProperty = "_XSETTINGS_SETTINGS";
constexpr const char* kDoubleClickTime = "Net/DoubleClickTime";

}  // namespace

std::unique_ptr<XMouseSettings> XMouseSettings::Open(const std::string& display, Changed changed,
                                                     std::string& error) {
  std::unique_ptr<XConnection> connection =
      XConnection::Open(display.empty() ? nullptr : display.c_str(), error);
  if (connection == nullptr) return nullptr;
  FileDescriptor stop;
  // The stop signal is for the thread alone, so it is made only when there is a callback to serve.
  if (changed) {
    stop = FileDescriptor(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!stop.IsOpen()) {
      error = "cannot make the X settings watch's stop signal";
      return nullptr;
    }
  }
  return std::unique_ptr<XMouseSettings>(
      new XMouseSettings(std::move(connection), std::move(stop), std::move(changed)));
}

XMouseSettings::XMouseSettings(std::unique_ptr<XConnection> connection, FileDescriptor stop,
                               Changed changed)
    : x_(std::move(connection)), stop_(std::move(stop)), changed_(std::move(changed)) {
  Display* const display = x_->display();
  // Each screen has its own manager selection; for screen 0 the name is _XSETTINGS_S0.
  const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(display));
  selection_ = x_->atom(selection.c_str());
  // A new manager announces itself to the root window's structure listeners.
  if (changed_) XSelectInput(display, x_->root(), StructureNotifyMask);
  // Comes after the root window is watched: a manager that starts in between is then found here or
  // announced by a queued event. The thread starts last, when everything it uses is set.
  FindManager();
  if (changed_) thread_ = std::thread([this] { Loop(); });
}

XMouseSettings::~XMouseSettings() {
  if (thread_.joinable()) {
    const uint64_t one = 1;
    // Makes the eventfd readable, which ends the thread's poll. A write broken off by a signal is
    // repeated, or the join could wait forever.
    while (write(stop_.Get(), &one, sizeof one) < 0 && errno == EINTR) {
    }
    thread_.join();
  }
}

XMouseState XMouseSettings::Read() {
  std::lock_guard lock(mutex_);
  // Whatever this round trip's replies brought along is handled here, so that no event waits in
  // the queue while the thread waits on the socket.
  HandleEvents();
  return ReadLocked();
}

void XMouseSettings::FindManager() {
  Display* const display = x_->display();
  // With the server grabbed, the owner cannot go away between the question and the selection of
  // its events, so its DestroyNotify is not missed.
  XGrabServer(display);
  manager_ = XGetSelectionOwner(display, selection_);
  if (manager_ != None && changed_) {
    XSelectInput(display, manager_, StructureNotifyMask | PropertyChangeMask);
  }
  XUngrabServer(display);
  // The ungrab must leave Xlib's buffer now; until the server sees it, other clients are kept
  // waiting.
  XFlush(display);
}

bool XMouseSettings::HandleEvents() {
  Display* const display = x_->display();
  bool changed = false;
  const Atom manager_message = x_->atom("MANAGER");
  const Atom settings = x_->atom(kSettingsProperty);
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    switch (event.type) {
      case ClientMessage:
        // Managers of other selections announce themselves with the same message; the second data
        // item tells which selection was taken.
        if (event.xclient.message_type == manager_message &&
            static_cast<Atom>(event.xclient.data.l[1]) == selection_) {
          FindManager();
          changed = true;
        }
        break;
      case PropertyNotify:
        // Keeps an earlier true, since one pass may handle several events.
        changed =
            changed || (event.xproperty.window == manager_ && event.xproperty.atom == settings);
        break;
      case DestroyNotify:
        // The end of a former manager, arriving after a new one was found, does not match and
        // changes nothing.
        if (event.xdestroywindow.window == manager_) {
          // Another manager may have taken over already; else the next one announces itself.
          FindManager();
          changed = true;
        }
        break;
      default:
        break;
    }
  }
  return changed;
}

// The caller holds mutex_. Without a manager, a readable property or an integer entry,
// double_click_ms keeps its initial value.
XMouseState XMouseSettings::ReadLocked() {
  Display* const display = x_->display();
  XMouseState state;
  state.display = x_->name();
  XGetPointerControl(display, &state.acceleration_numerator, &state.acceleration_denominator,
                     &state.threshold);
  state.manager = manager_ != None;
  if (manager_ == None) return state;
  // A manager that just went leaves no property: that is no setting, not an error.
  const std::optional<std::string> bytes =
      x_->Bytes(manager_, kSettingsProperty, x_->atom(kSettingsProperty));
  const std::optional<XSettingsProperty> property = bytes ? ParseXSettings(*bytes) : std::nullopt;
  if (!property) return state;
  const auto found = property->settings.find(kDoubleClickTime);
  if (found != property->settings.end() && found->second.type == XSetting::Type::kInteger) {
    state.double_click_ms = found->second.integer;
  }
  return state;
}

void XMouseSettings::Loop() {
  Display* const display = x_->display();
  for (;;) {
    std::array<pollfd, 2> ready = {pollfd{stop_.Get(), POLLIN, 0},
                                   pollfd{ConnectionNumber(display), POLLIN, 0}};
    // After a signal both revents are still 0, so the round goes on, handles whatever is queued
    // and polls again.
    if (poll(ready.data(), ready.size(), -1) < 0 && errno != EINTR) return;
    if ((ready[0].revents & POLLIN) != 0) return;
    if ((ready[1].revents & (POLLERR | POLLHUP)) != 0) return;  // the server went away
    std::optional<XMouseState> state;
    {
      std::lock_guard lock(mutex_);
      if (HandleEvents()) state = ReadLocked();
    }
    // Outside the lock: the callback may ask for Read on another thread and wait for it.
    if (state) changed_(*state);
  }
}

}  // namespace platform::x11
