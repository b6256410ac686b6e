/*
 * Opens a Wayland display, binds the globals virtual input needs, and then watches the socket for
 * the compositor's end. Until Watch, the opening thread does all the reading itself, in Roundtrip;
 * afterwards the watcher reads while callers of Send write and flush under mutex_. Both sides can
 * discover a loss, and lost_, changed only under that mutex, decides which of them reports it. The
 * destructor ends the watcher before it touches anything the watcher uses.
 */
#include "platform/wayland/WaylandConnection.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fmt/format.h>
#include <wayland-client.h>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace platform::wayland {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kUseUinput =
    "--deliver wayland needs a wlroots compositor (sway, labwc, wayfire, river, Hyprland); use "
    "--deliver uinput";

// An expired deadline gives 0, not a negative number, which poll would take as waiting without
// end. The upper bound keeps the value within an int.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

// The data pointer is the address of a local in Roundtrip, so the callback must not outlive that
// call.
void SetDone(void* data, wl_callback*, uint32_t) {
  *static_cast<bool*>(data) = true;
}
constexpr wl_callback_listener kDoneListener{SetDone};

}  // namespace

// The registry's offers, bound at version 1: all that is asked of each is in it.
struct RegistryListener {
  // Runs inside BindGlobals' round trip, once for each global offered. The first seat is kept and
  // further ones are ignored.
  static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                     uint32_t) {
    auto& connection = *static_cast<WaylandConnection*>(data);
    const std::string_view offered(interface);
    if (offered == wl_seat_interface.name && connection.seat_ == nullptr) {
      connection.seat_ =
          static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    } else if (offered == zwlr_virtual_pointer_manager_v1_interface.name) {
      connection.pointer_manager_ = static_cast<zwlr_virtual_pointer_manager_v1*>(
          wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
    } else if (offered == zwp_virtual_keyboard_manager_v1_interface.name) {
      connection.keyboard_manager_ = static_cast<zwp_virtual_keyboard_manager_v1*>(
          wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
  }
  // Does nothing, but has to exist: libwayland aborts when an event arrives for a null listener
  // entry.
  static void GlobalRemove(void*, wl_registry*, uint32_t) {}
};

namespace {
constexpr wl_registry_listener kRegistryListener{RegistryListener::Global,
                                                 RegistryListener::GlobalRemove};
}  // namespace

std::unique_ptr<WaylandConnection> WaylandConnection::Open(const std::string& display,
                                                           std::string& error) {
  std::string name = display;
  if (name.empty()) {
    const char* variable = std::getenv("WAYLAND_DISPLAY");
    if (variable == nullptr || *variable == '\0') {
      error = "$WAYLAND_DISPLAY is not set: --deliver wayland needs a Wayland session";
      return nullptr;
    }
    name = variable;
  }
  wl_display* connected = wl_display_connect(name.c_str());
  if (connected == nullptr) {
    error = fmt::format(
        "cannot connect to the Wayland compositor on {}: {} (is $XDG_RUNTIME_DIR the session's?)",
        name, std::strerror(errno));
    return nullptr;
  }
  // From here on the destructor disconnects, on the failing returns below too; it copes with
  // globals that were not bound and a stop_fd_ of -1.
  std::unique_ptr<WaylandConnection> connection(new WaylandConnection(connected, name));
  if (!connection->BindGlobals(error)) return nullptr;
  connection->stop_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (connection->stop_fd_ < 0) {
    error = fmt::format("cannot make an eventfd: {}", std::strerror(errno));
    return nullptr;
  }
  return connection;
}

bool WaylandConnection::BindGlobals(std::string& error) {
  wl_registry* registry = wl_display_get_registry(display_);
  wl_registry_add_listener(registry, &kRegistryListener, this);
  // One round trip is enough: the sync is sent after the registry request, so its answer comes
  // after the globals offered at that moment.
  const bool answered = Roundtrip(error);
  wl_registry_destroy(registry);  // nothing after the first offers matters to the sink
  if (!answered) return false;

  std::vector<std::string> missing;
  if (pointer_manager_ == nullptr) missing.emplace_back("zwlr_virtual_pointer_v1");
  if (keyboard_manager_ == nullptr) missing.emplace_back("zwp_virtual_keyboard_v1");
  if (missing.size() == 2) {
    error = fmt::format("the compositor on {} offers neither {} nor {}: {}", name_, missing[0],
                        missing[1], kUseUinput);
    return false;
  }
  if (missing.size() == 1) {
    error = fmt::format("the compositor on {} offers no {}: {}", name_, missing[0], kUseUinput);
    return false;
  }
  if (seat_ == nullptr) {
    error =
        fmt::format("the compositor on {} offers no seat to type on; use --deliver uinput", name_);
    return false;
  }
  return true;
}

// Bounded counterpart of wl_display_roundtrip: it sends a sync and dispatches events until the
// answer sets done, an error shows up or the deadline passes. It reads the socket itself, which is
// why it must not run beside the watcher.
bool WaylandConnection::Roundtrip(std::string& error) {
  bool done = false;
  wl_callback* callback = wl_display_sync(display_);
  wl_callback_add_listener(callback, &kDoneListener, &done);
  const Clock::time_point deadline = Clock::now() + kRoundtripLimit;
  const int fd = wl_display_get_fd(display_);
  bool failed = false;
  while (!done && !failed) {
    if (wl_display_dispatch_pending(display_) < 0) {
      failed = true;
      break;
    }
    // The dispatch above may just have set done; going on to poll would then wait for events that
    // need not come, until the time limit.
    if (done) break;
    if (wl_display_prepare_read(display_) != 0) continue;  // more to dispatch first
    // A full socket is no failure here: what did not fit stays in libwayland's buffer and the next
    // turn flushes again. After a successful prepare_read, every way out must either read or
    // cancel.
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(display_);
      failed = true;
      break;
    }
    pollfd readable{fd, POLLIN, 0};
    const int ready = poll(&readable, 1, MillisecondsLeft(deadline));
    if (ready <= 0) {
      wl_display_cancel_read(display_);
      // A signal does not lengthen the wait, as the next turn counts down to the same deadline.
      if (ready < 0 && errno == EINTR) continue;
      error = fmt::format("the compositor on {} did not answer within {} ms", name_,
                          kRoundtripLimit.count());
      wl_callback_destroy(callback);
      return false;
    }
    // This only queues the events; SetDone runs in the next turn's dispatch.
    if (wl_display_read_events(display_) < 0) failed = true;
  }
  wl_callback_destroy(callback);
  if (failed || wl_display_get_error(display_) != 0) {
    error = DisplayError();
    return false;
  }
  return true;
}

std::string WaylandConnection::DisplayError() const {
  const int code = wl_display_get_error(display_);
  if (code == EPROTO) {
    const wl_interface* interface = nullptr;
    uint32_t id = 0;
    const uint32_t protocol_code = wl_display_get_protocol_error(display_, &interface, &id);
    return fmt::format("the compositor on {} refused a request: error {} on {}", name_,
                       protocol_code, interface != nullptr ? interface->name : "the display");
  }
  // With no error recorded, EPIPE stands in, so the message does not give "Success" as the reason.
  return fmt::format("the compositor on {} went away ({})", name_,
                     std::strerror(code != 0 ? code : EPIPE));
}

// The deadline is fixed before the loop, so partial progress does not extend it: after 400 ms of
// waiting, the next poll gets at most 600. Send holds mutex_ throughout, so other senders may wait
// that long too. A hang-up also wakes the poll, and the next flush then reports it.
bool WaylandConnection::Flush(std::string& why) {
  const int fd = wl_display_get_fd(display_);
  const Clock::time_point deadline = Clock::now() + kFlushLimit;
  for (;;) {
    if (wl_display_flush(display_) >= 0) return true;
    if (errno != EAGAIN) {
      why = DisplayError();
      return false;
    }
    pollfd writable{fd, POLLOUT, 0};
    const int ready = poll(&writable, 1, MillisecondsLeft(deadline));
    if (ready == 0) {
      why = fmt::format("the compositor on {} took no input for {} ms", name_, kFlushLimit.count());
      return false;
    }
    if (ready < 0 && errno != EINTR) {
      why = fmt::format("cannot wait for the compositor on {}: {}", name_, std::strerror(errno));
      return false;
    }
  }
}

void WaylandConnection::Watch(LostHandler lost) {
  lost_handler_ = std::move(lost);
  watcher_ = std::thread([this] { WatchEvents(); });
}

void WaylandConnection::WatchEvents() {
  const int fd = wl_display_get_fd(display_);
  for (;;) {
    // prepare_read succeeds only once the queue is empty. Polling without it could sleep while
    // events already read wait to be dispatched.
    while (wl_display_prepare_read(display_) != 0) {
      if (wl_display_dispatch_pending(display_) < 0) {
        Lose(DisplayError());
        return;
      }
    }
    pollfd wake[2] = {{fd, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    const int ready = poll(wake, 2, -1);  // woken by the compositor or by the destructor
    if (ready < 0 && errno == EINTR) {
      wl_display_cancel_read(display_);
      continue;
    }
    // The stop is checked before the socket is read and returns without Lose, so an orderly
    // shutdown does not call the lost handler.
    if (ready < 0 || (wake[1].revents & POLLIN) != 0) {
      wl_display_cancel_read(display_);
      return;
    }
    // A hang-up reads as the end of the stream, which read_events reports.
    if (wl_display_read_events(display_) < 0 || wl_display_dispatch_pending(display_) < 0) {
      Lose(DisplayError());
      return;
    }
  }
}

// Testing and setting lost_ under one lock keeps the watcher and a failing Send from both
// reporting the same loss.
void WaylandConnection::Lose(const std::string& why) {
  {
    std::lock_guard lock(mutex_);
    if (lost_) return;
    lost_ = true;
  }
  Say(why);
}

void WaylandConnection::Say(const std::string& why) {
  // Called with mutex_ released, so the handler may call Send, which then returns false. It can
  // run on the watcher's thread, where it must not destroy the connection, as the destructor joins
  // that thread. Before Watch there is no handler and nothing is said.
  if (lost_handler_) lost_handler_(why + ": its input events are dropped from now on");
}

WaylandConnection::~WaylandConnection() {
  if (watcher_.joinable()) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(stop_fd_, &one, sizeof one);
    // The join comes before the closes below because the watcher polls both stop_fd_ and the
    // display's socket.
    watcher_.join();
  }
  if (stop_fd_ >= 0) close(stop_fd_);
  if (keyboard_manager_ != nullptr) zwp_virtual_keyboard_manager_v1_destroy(keyboard_manager_);
  if (pointer_manager_ != nullptr) zwlr_virtual_pointer_manager_v1_destroy(pointer_manager_);
  if (seat_ != nullptr) wl_seat_destroy(seat_);
  // Pushes out the destroy requests still in the buffer, since disconnecting does not send them.
  wl_display_flush(display_);
  wl_display_disconnect(display_);
}

}  // namespace platform::wayland
