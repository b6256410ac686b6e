// A connection of the sink's own to the Wayland compositor, with the globals virtual input needs:
// the seat, the wlroots virtual pointer manager and the virtual keyboard manager.
//
// Requests go through Send, one caller at a time under the connection's lock, and are flushed
// before it returns; a compositor that does not read them for kFlushLimit is taken for gone, as
// libwayland would otherwise end the connection itself once its buffer overflows. Once watching,
// a thread of the connection's own reads what the compositor sends (its errors, its end) without
// spinning: it sleeps in poll(2) until the socket or the connection's stop wakes it. A compositor
// that goes away or raises an error is said once, through the lost handler; later requests are
// dropped.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct wl_display;
struct wl_seat;
struct zwlr_virtual_pointer_manager_v1;
struct zwp_virtual_keyboard_manager_v1;

namespace platform::wayland {

class WaylandConnection {
 public:
  using LostHandler = std::function<void(const std::string&)>;
  static constexpr std::chrono::milliseconds kFlushLimit{1000};
  static constexpr std::chrono::milliseconds kRoundtripLimit{2000};

  // `display` as $WAYLAND_DISPLAY would be (a name in $XDG_RUNTIME_DIR or a path); empty takes
  // $WAYLAND_DISPLAY. Null, with a line that says why and what to do, when it is not set, no
  // compositor answers, or the compositor lacks one of the globals.
  static std::unique_ptr<WaylandConnection> Open(const std::string& display, std::string& error);
  // Stops and joins the watching thread, then disconnects.
  ~WaylandConnection();
  WaylandConnection(const WaylandConnection&) = delete;
  WaylandConnection& operator=(const WaylandConnection&) = delete;

  // The socket's name, for messages.
  const std::string& Name() const { return name_; }
  wl_seat* Seat() const { return seat_; }
  zwlr_virtual_pointer_manager_v1* PointerManager() const { return pointer_manager_; }
  zwp_virtual_keyboard_manager_v1* KeyboardManager() const { return keyboard_manager_; }

  // Before Watch only: waits, bounded, until the compositor has handled every request sent so
  // far. False, with why, when it raised an error on one or did not answer.
  bool Roundtrip(std::string& error);
  // Starts the thread that reads the compositor's events; `lost` hears once that it is gone.
  void Watch(LostHandler lost);

  // Runs `requests` under the lock and flushes what they asked. False, and nothing asked, once
  // the connection is lost; false too when this flush finds it lost.
  template <typename Requests>
  bool Send(Requests&& requests) {
    std::unique_lock lock(mutex_);
    if (lost_) return false;
    requests();
    std::string why;
    if (Flush(why)) return true;
    lost_ = true;
    lock.unlock();
    Say(why);
    return false;
  }

 private:
  explicit WaylandConnection(wl_display* display, std::string name)
      : display_(display), name_(std::move(name)) {}
  bool BindGlobals(std::string& error);
  // With mutex_ held.
  bool Flush(std::string& why);
  void WatchEvents();
  // Sets lost_, and says `why` if this was the first to find out.
  void Lose(const std::string& why);
  void Say(const std::string& why);
  // What the display's error is, in words.
  std::string DisplayError() const;

  wl_display* const display_;
  const std::string name_;
  wl_seat* seat_ = nullptr;
  zwlr_virtual_pointer_manager_v1* pointer_manager_ = nullptr;
  zwp_virtual_keyboard_manager_v1* keyboard_manager_ = nullptr;

  std::mutex mutex_;
  bool lost_ = false;
  LostHandler lost_handler_;  // set before the watcher starts, read only afterwards
  int stop_fd_ = -1;          // an eventfd the destructor writes to end the watcher
  std::thread watcher_;

  friend struct RegistryListener;
};

}  // namespace platform::wayland
