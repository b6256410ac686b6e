/*
 * Speaks the client side of the Wayland protocol and turns its events into the list that other
 * threads read. Open connects and does two roundtrips on the caller's thread; after that Run, on a
 * thread of its own, reads the socket and dispatches. Listeners collects a toplevel's title, app
 * id and state in its Handle, and `done` publishes them to toplevels_ and wakes whoever waits on
 * changed_. Activate and Minimize send from the calling thread and sleep on changed_ until the
 * list shows the result. The listeners take mutex_ themselves, so events must not be dispatched
 * while it is held.
 */
#include "ToplevelConnection.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fmt/format.h>
#include <wayland-client.h>

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace platform::wlroots {

// The user data of one toplevel's listener. handles_ owns it through a unique_ptr, so its address
// stays the same however the map changes. `pending` is not reset after a `done`: when only a title
// comes next, the app id and state of before are published again with it.
struct ToplevelConnection::Handle {
  ToplevelConnection* connection;
  zwlr_foreign_toplevel_handle_v1* proxy;
  Toplevel pending;  // what the events since the last `done` said
};

namespace {

// The highest version the kHandle table has functions for: its last entry, Parent, came with
// version 3.
constexpr uint32_t kManagerVersion = 3;
// wl_output's mode event is in every version; 2 adds only `done` and `scale`.
constexpr uint32_t kOutputVersion = 2;

// The event carries the whole set of states, so everything starts false and a state that is absent
// is off. An array of 8 bytes holds two entries; if they are maximized and activated, those two
// become true and minimized is false, whatever it was before.
ToplevelState StateOf(const wl_array* states) {
  ToplevelState state;
  const auto* entry = static_cast<const uint32_t*>(states->data);
  for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i) {
    switch (entry[i]) {
      case ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED:
        state.activated = true;
        break;
      case ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED:
        state.minimized = true;
        break;
      case ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MAXIMIZED:
        state.maximized = true;
        break;
      case ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_FULLSCREEN:
        state.fullscreen = true;
        break;
      default:
        break;  // a state of a later version
    }
  }
  return state;
}

// Gives end() of the vector it was handed when the token is not in it, so compare with that same
// vector's end.
std::vector<Toplevel>::iterator FindToken(std::vector<Toplevel>& toplevels, int32 token) {
  return std::find_if(toplevels.begin(), toplevels.end(),
                      [&](const Toplevel& toplevel) { return toplevel.token == token; });
}

}  // namespace

// The C listeners, each handing its event to the connection.
struct Listeners {
  using Connection = ToplevelConnection;
  using Handle = ToplevelConnection::Handle;

  // `data` is the pointer given when the listener was added: the connection for the registry,
  // manager and output, the Handle for a toplevel.
  static void Global(void* data, wl_registry*, uint32_t name, const char* interface,
                     uint32_t version) {
    static_cast<Connection*>(data)->Global(name, interface, version);
  }
  static void GlobalRemove(void*, wl_registry*, uint32_t) {}

  static void Toplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                       zwlr_foreign_toplevel_handle_v1* proxy) {
    static_cast<Connection*>(data)->NewToplevel(proxy);
  }
  static void Finished(void* data, zwlr_foreign_toplevel_manager_v1*) {
    static_cast<Connection*>(data)->Finished();
  }

  // The string belongs to libwayland and lasts only for this call; the assignment copies it.
  // Readers do not see the new title until `done` comes.
  static void Title(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) {
    auto* handle = static_cast<Handle*>(data);
    std::lock_guard lock(handle->connection->mutex_);
    handle->pending.title = title;
  }
  static void AppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* app_id) {
    auto* handle = static_cast<Handle*>(data);
    std::lock_guard lock(handle->connection->mutex_);
    handle->pending.app_id = app_id;
  }
  static void State(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
    auto* handle = static_cast<Handle*>(data);
    std::lock_guard lock(handle->connection->mutex_);
    handle->pending.state = StateOf(states);
  }
  // Takes no lock here, because ToplevelDone locks mutex_ and a std::mutex cannot be locked twice
  // by one thread.
  static void Done(void* data, zwlr_foreign_toplevel_handle_v1*) {
    auto* handle = static_cast<Handle*>(data);
    handle->connection->ToplevelDone(*handle);
  }
  // The Handle is freed inside the call, so nothing may use it afterwards.
  static void Closed(void* data, zwlr_foreign_toplevel_handle_v1*) {
    auto* handle = static_cast<Handle*>(data);
    handle->connection->ToplevelClosed(*handle);
  }
  // Events of no interest still need a function: libwayland aborts the program when an event
  // arrives for a null listener entry.
  static void OutputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
  static void OutputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
  static void Parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

  static void OutputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t,
                             const char*, const char*, int32_t) {}
  // An output may report several modes; only the one flagged as current gives the size.
  static void OutputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height,
                         int32_t) {
    if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
      static_cast<Connection*>(data)->OutputMode(width, height);
    }
  }
  static void OutputDone(void*, wl_output*) {}
  static void OutputScale(void*, wl_output*, int32_t) {}
  static void OutputName(void*, wl_output*, const char*) {}

  static constexpr wl_registry_listener kRegistry = {Global, GlobalRemove};
  static constexpr zwlr_foreign_toplevel_manager_v1_listener kManager = {Toplevel, Finished};
  // The entries are positional and must follow the order of the events in the protocol.
  static constexpr zwlr_foreign_toplevel_handle_v1_listener kHandle = {
      Title, AppId, OutputEnter, OutputLeave, State, Done, Closed, Parent};
  // Bound at version 2, so the name and description (version 4) never come.
  static constexpr wl_output_listener kOutput = {OutputGeometry, OutputMode, OutputDone,
                                                 OutputScale,    OutputName, OutputName};
};

// When Connect fails, the destructor releases whatever had been made by then; the thread has not
// started, so there is nothing to join.
std::unique_ptr<ToplevelConnection> ToplevelConnection::Open(const Settings& settings,
                                                             std::string& error) {
  std::string name = settings.display;
  if (name.empty()) {
    const char* variable = std::getenv("WAYLAND_DISPLAY");
    if (variable == nullptr || *variable == '\0') {
      error = "$WAYLAND_DISPLAY is not set: start input_server inside the Wayland session";
      return nullptr;
    }
    name = variable;
  }
  std::unique_ptr<ToplevelConnection> connection(new ToplevelConnection(settings));
  if (!connection->Connect(name, error)) return nullptr;
  // Started last, so that the roundtrips in Connect and the loop in Run never dispatch at the same
  // time. The raw pointer stays good because the destructor joins the thread.
  connection->thread_ = std::thread([raw = connection.get()] { raw->Run(); });
  return connection;
}

ToplevelConnection::ToplevelConnection(const Settings& settings)
    : lost_callback_(settings.lost), toplevels_(settings.browsers) {}

bool ToplevelConnection::Connect(const std::string& name, std::string& error) {
  display_name_ = name;
  display_ = wl_display_connect(name.c_str());
  if (display_ == nullptr) {
    error = fmt::format(
        "cannot connect to the Wayland compositor at {} ({}): is $WAYLAND_DISPLAY this session's?",
        name, std::strerror(errno));
    return false;
  }
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &Listeners::kRegistry, this);
  // The globals, then what binding them brought: every toplevel with its first `done`, and the
  // output's mode.
  if (wl_display_roundtrip(display_) < 0 ||
      (manager_ != nullptr && wl_display_roundtrip(display_) < 0)) {
    error = fmt::format("the Wayland compositor at {} closed the connection at once", name);
    return false;
  }
  {
    // Held toplevels lie in the order they were told, newest first. If C, B and A came as tokens
    // 1, 2 and 3, walking backwards enters A, B, C, which makes A the first window. Tokens
    // therefore do not give the order of appearance.
    std::lock_guard lock(mutex_);
    for (auto toplevel = there_at_opening_.rbegin(); toplevel != there_at_opening_.rend();
         ++toplevel) {
      toplevels_.Update(*toplevel);
    }
    there_at_opening_.clear();
    // Cleared under the same lock that emptied the held list; from here each `done` goes straight
    // to toplevels_.
    opening_ = false;
  }
  if (manager_ == nullptr) {
    error = fmt::format(
        "the Wayland compositor at {} offers no zwlr_foreign_toplevel_manager_v1, the wlroots "
        "window list (labwc, wayfire, river, Hyprland have it): choose another --desktop",
        name);
    return false;
  }
  // Close-on-exec keeps the descriptor out of programs this process starts.
  stop_fd_ = eventfd(0, EFD_CLOEXEC);
  if (stop_fd_ < 0) {
    error =
        fmt::format("cannot make an eventfd for the Wayland connection: {}", std::strerror(errno));
    return false;
  }
  return true;
}

// The order matters: the thread is joined before the eventfd it polls is closed and before the
// proxies it dispatches to are destroyed, and the display goes last because every proxy belongs to
// it. No lock is needed once the thread has ended.
ToplevelConnection::~ToplevelConnection() {
  if (thread_.joinable()) {
    const uint64_t one = 1;
    // An eventfd write of 8 bytes cannot be short, and fails only on overflow.
    (void)!write(stop_fd_, &one, sizeof one);
    thread_.join();
  }
  if (stop_fd_ >= 0) close(stop_fd_);
  // Without a display no proxy was ever made.
  if (display_ == nullptr) return;
  for (auto& [token, handle] : handles_) zwlr_foreign_toplevel_handle_v1_destroy(handle->proxy);
  // Null when the compositor offered no manager, or when Finished has already destroyed it.
  if (manager_ != nullptr) {
    zwlr_foreign_toplevel_manager_v1_stop(manager_);
    zwlr_foreign_toplevel_manager_v1_destroy(manager_);
  }
  if (seat_ != nullptr) wl_seat_destroy(seat_);
  if (output_ != nullptr) wl_output_destroy(output_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  wl_display_flush(display_);
  wl_display_disconnect(display_);
}

// Follows libwayland's reading protocol: after a successful wl_display_prepare_read, each way on
// must either read the events or cancel the read. Leaving one out would block any other thread
// that reads this display.
void ToplevelConnection::Run() {
  for (;;) {
    // Preparing fails while events are still queued. They are dispatched first, since poll would
    // otherwise sleep on the socket with those events unhandled.
    while (wl_display_prepare_read(display_) != 0) {
      if (wl_display_dispatch_pending(display_) < 0) {
        LoseConnection(std::strerror(wl_display_get_error(display_)));
        return;
      }
    }
    // A request other threads made is already flushed by them; what is left goes when the socket
    // takes it, and a full socket is tried again after the next events.
    wl_display_flush(display_);
    // There is no timeout, so an idle thread wakes only for the compositor, the destructor or a
    // signal.
    pollfd fds[2] = {{wl_display_get_fd(display_), POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      wl_display_cancel_read(display_);
      if (errno == EINTR) continue;
      LoseConnection(fmt::format("poll failed: {}", std::strerror(errno)));
      return;
    }
    // Looked at before the socket, so a connection that breaks while the destructor is ending the
    // thread is not reported as lost.
    if (fds[1].revents != 0) {
      wl_display_cancel_read(display_);
      return;
    }
    // Hang-ups and errors also set revents; they go on to the read below, which reports the
    // failure.
    if (fds[0].revents == 0) {
      wl_display_cancel_read(display_);
      continue;
    }
    // Reading uses up the prepared read, even when it fails, so no cancel follows. The dispatch
    // runs the listeners on this thread.
    if (wl_display_read_events(display_) < 0 || wl_display_dispatch_pending(display_) < 0) {
      const int code = wl_display_get_error(display_);
      LoseConnection(code != 0 ? std::strerror(code) : "the connection closed");
      return;
    }
  }
}

// Works once: after Finished has called it, Run goes on, and a later socket failure returns at
// lost_. Only the list is emptied; the handles keep their proxies until the destructor.
void ToplevelConnection::LoseConnection(const std::string& why) {
  {
    std::lock_guard lock(mutex_);
    if (lost_) return;
    lost_ = true;
    toplevels_.Clear();
  }
  // Threads in WaitUntil see lost_ and give up at once, without sitting out their time.
  changed_.notify_all();
  // Called with mutex_ released, so a slow callback does not hold up threads that read the list.
  if (lost_callback_) {
    lost_callback_(fmt::format("the Wayland compositor at {} went away ({})", display_name_, why));
  }
}

// Takes the first global of each interface and ignores later ones, so a second output never
// changes the area. A version above the offered one is a protocol error, hence the minimum: a
// manager offered at 4 is bound at 3, one offered at 1 is bound at 1.
void ToplevelConnection::Global(uint32_t name, const char* interface, uint32_t version) {
  std::lock_guard lock(mutex_);
  const std::string_view which = interface;
  if (which == zwlr_foreign_toplevel_manager_v1_interface.name && manager_ == nullptr) {
    manager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(
        wl_registry_bind(registry_, name, &zwlr_foreign_toplevel_manager_v1_interface,
                         std::min(version, kManagerVersion)));
    zwlr_foreign_toplevel_manager_v1_add_listener(manager_, &Listeners::kManager, this);
  } else if (which == wl_seat_interface.name && seat_ == nullptr) {
    // Only named in activate; none of its events is wanted.
    seat_ = static_cast<wl_seat*>(wl_registry_bind(registry_, name, &wl_seat_interface, 1));
  } else if (which == wl_output_interface.name && output_ == nullptr) {
    output_ = static_cast<wl_output*>(
        wl_registry_bind(registry_, name, &wl_output_interface, std::min(version, kOutputVersion)));
    wl_output_add_listener(output_, &Listeners::kOutput, this);
  }
}

// The listener is added inside the event that brings the proxy, before any of the toplevel's own
// events can be dispatched. Nothing is published yet: the toplevel appears in the list with its
// first `done`.
void ToplevelConnection::NewToplevel(zwlr_foreign_toplevel_handle_v1* proxy) {
  std::lock_guard lock(mutex_);
  const int32 token = next_token_++;
  auto handle = std::make_unique<Handle>(Handle{this, proxy, {}});
  handle->pending.token = token;
  zwlr_foreign_toplevel_handle_v1_add_listener(proxy, &Listeners::kHandle, handle.get());
  handles_.emplace(token, std::move(handle));
}

// While opening, a second `done` for a token replaces the held entry in place, which keeps both
// its position and a single entry per toplevel.
void ToplevelConnection::ToplevelDone(Handle& handle) {
  {
    std::lock_guard lock(mutex_);
    if (!opening_) {
      toplevels_.Update(handle.pending);
    } else if (auto told = FindToken(there_at_opening_, handle.pending.token);
               told != there_at_opening_.end()) {
      *told = handle.pending;
    } else {
      there_at_opening_.push_back(handle.pending);
    }
  }
  changed_.notify_all();
}

// The toplevel may be in the list, among the held ones or, if no `done` came, in neither; removing
// an absent token does nothing. The wake-up matters to Minimize, which counts a closed window as
// done.
void ToplevelConnection::ToplevelClosed(Handle& handle) {
  {
    std::lock_guard lock(mutex_);
    toplevels_.Remove(handle.pending.token);
    if (auto told = FindToken(there_at_opening_, handle.pending.token);
        told != there_at_opening_.end()) {
      there_at_opening_.erase(told);
    }
    // The proxy goes first, since its address is kept in the Handle that the next line frees.
    zwlr_foreign_toplevel_handle_v1_destroy(handle.proxy);
    handles_.erase(handle.pending.token);  // `handle` goes with it
  }
  changed_.notify_all();
}

// Uses the mode's own pixels; scale events are ignored.
void ToplevelConnection::OutputMode(int32_t width, int32_t height) {
  std::lock_guard lock(mutex_);
  area_ = {0, 0, width, height};
}

// The pointer is nulled so that the destructor does not stop and destroy the manager again. The
// lock ends with the inner block because LoseConnection takes it too.
void ToplevelConnection::Finished() {
  {
    std::lock_guard lock(mutex_);
    // The compositor has destroyed it; no request may name it any more.
    zwlr_foreign_toplevel_manager_v1_destroy(manager_);
    manager_ = nullptr;
  }
  LoseConnection("it finished its toplevel manager");
}

desktop::ContentArea ToplevelConnection::Area() const {
  std::lock_guard lock(mutex_);
  return area_;
}

bool ToplevelConnection::Lost() const {
  std::lock_guard lock(mutex_);
  return lost_;
}

// The caller holds the lock; wait_for releases it while sleeping, so the connection's thread can
// record events, and holds it again for each check. With a wait of 1000 ms and the state shown
// after 30, it returns true after about 30. Losing the compositor ends the wait with false.
template <typename Shown>
bool ToplevelConnection::WaitUntil(std::unique_lock<std::mutex>& lock,
                                   std::chrono::milliseconds wait, Shown shown) {
  return changed_.wait_for(lock, wait, [&] { return lost_ || shown(); }) && !lost_;
}

// The lock is held from the lookup until the request is sent, so ToplevelClosed cannot destroy the
// proxy in between. A toplevel that closes during the wait never shows activated, and the wait
// then runs its full length.
bool ToplevelConnection::Activate(int32 token, std::chrono::milliseconds wait, std::string& why) {
  std::unique_lock lock(mutex_);
  const auto activated = [&] {
    const std::optional<Toplevel> toplevel = toplevels_.Find(token);
    return toplevel && toplevel->state.activated;
  };
  if (activated()) return true;
  const auto handle = handles_.find(token);
  if (lost_ || handle == handles_.end()) {
    why = "it is gone";
    return false;
  }
  if (seat_ == nullptr) {
    why = "the compositor offers no seat to activate it on";
    return false;
  }
  zwlr_foreign_toplevel_handle_v1_activate(handle->second->proxy, seat_);
  // The connection's thread is probably asleep in poll and would not send the request until
  // something woke it.
  wl_display_flush(display_);
  if (WaitUntil(lock, wait, activated)) return true;
  why = lost_ ? "the compositor went away" : "it was not activated";
  return false;
}

// Tokens that are no longer known count as minimised, so an empty list gives true at once unless
// the connection is lost.
bool ToplevelConnection::Minimize(const std::vector<int32>& tokens,
                                  std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  if (lost_) return false;
  const auto minimized = [&](int32 token) {
    const std::optional<Toplevel> toplevel = toplevels_.Find(token);
    // One that closed meanwhile is as good as minimised.
    return !toplevel || toplevel->state.minimized;
  };
  for (const int32 token : tokens) {
    const auto handle = handles_.find(token);
    if (handle != handles_.end() && !minimized(token)) {
      zwlr_foreign_toplevel_handle_v1_set_minimized(handle->second->proxy);
    }
  }
  // One flush sends the requests for all the windows, and one deadline covers them together.
  wl_display_flush(display_);
  return WaitUntil(lock, wait,
                   [&] { return std::all_of(tokens.begin(), tokens.end(), minimized); });
}

}  // namespace platform::wlroots
