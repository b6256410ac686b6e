// A connection to a wlroots compositor's window list (zwlr_foreign_toplevel_manager_v1) with a
// thread of its own that dispatches it: the toplevels it tells of are kept under a lock, so a
// question is answered at once from what has come, and a request is sent and then waited for,
// bounded, until the state it asks for shows.
//
// The thread sleeps in poll() on the display's socket and on an eventfd the destructor writes to
// end it; the destructor joins it before anything it uses goes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Toplevels.h"
#include "platform/desktop/BrowserWindows.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_output;
struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;

namespace platform::wlroots {

class ToplevelConnection {
 public:
  struct Settings {
    std::string display;  // the socket's name or path; empty: $WAYLAND_DISPLAY
    std::vector<std::string> browsers;
    // Hears once, on the connection's thread, that the compositor went away or stopped telling of
    // its toplevels.
    std::function<void(const std::string&)> lost;
  };

  // Null, with `error` saying why in one line, when there is no compositor to connect to or it
  // offers no foreign-toplevel manager. Every toplevel there is has been told of on return.
  static std::unique_ptr<ToplevelConnection> Open(const Settings& settings, std::string& error);
  ~ToplevelConnection();
  ToplevelConnection(const ToplevelConnection&) = delete;
  ToplevelConnection& operator=(const ToplevelConnection&) = delete;

  // `read(const Toplevels&)` under the lock. Once the compositor is gone there are none.
  template <typename Reader>
  auto Read(Reader&& read) const {
    std::lock_guard lock(mutex_);
    return read(static_cast<const Toplevels&>(toplevels_));
  }
  // What the protocol has of a window's content: nothing, so every window is given the whole of
  // the first output (0 by 0 before its mode is known).
  desktop::ContentArea Area() const;
  bool Lost() const;

  // Asks for the toplevel to be activated on the seat and waits, up to `wait`, until it shows
  // activated. False, with `why`, when it did not (or there is no seat, or no such toplevel).
  bool Activate(int32 token, std::chrono::milliseconds wait, std::string& why);
  // Asks for each toplevel not minimised yet to be, and waits, up to `wait`, until all show it.
  // False when they did not in time.
  bool Minimize(const std::vector<int32>& tokens, std::chrono::milliseconds wait);

 private:
  struct Handle;
  friend struct Listeners;

  explicit ToplevelConnection(const Settings& settings);
  bool Connect(const std::string& name, std::string& error);
  void Run();
  void LoseConnection(const std::string& why);
  // The listeners' halves, on the connection's thread (or in Open before it starts).
  void Global(uint32_t name, const char* interface, uint32_t version);
  void NewToplevel(zwlr_foreign_toplevel_handle_v1* proxy);
  void ToplevelDone(Handle& handle);
  void ToplevelClosed(Handle& handle);
  void OutputMode(int32_t width, int32_t height);
  void Finished();
  template <typename Shown>
  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds wait, Shown shown);

  const std::function<void(const std::string&)> lost_callback_;
  std::string display_name_;
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_output* output_ = nullptr;
  zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
  int stop_fd_ = -1;
  std::thread thread_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Toplevels toplevels_;
  std::map<int32, std::unique_ptr<Handle>> handles_;
  int32 next_token_ = 1;
  desktop::ContentArea area_;
  bool lost_ = false;
  // wlroots tells a new client of the toplevels there are newest first (each new one goes to
  // the head of its list): they are held until opening is done and then taken oldest first.
  bool opening_ = true;
  std::vector<Toplevel> there_at_opening_;
};

}  // namespace platform::wlroots
