// One connection to an X server: its atoms, the property reads every X unit needs, and bounded
// waits for the window manager to answer a request.
//
// A connection is not thread safe by itself; each owner guards its own with a lock. Protocol
// errors (a window that went away between two requests, say) never end the process: a request that
// waits for its reply reports the failure by its result, and one that does not is dropped. Nor
// does a server that goes away (it ended, or the connection broke), which Xlib would answer with
// exit(1): the connection is lost from then on, every request fails at once and no wait waits.
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::x11 {

class XConnection {
 public:
  // Null, with `error` saying why, when no X server answers on `display_name` (null: $DISPLAY).
  // `lost` hears once that the server went away ("the X server of display :1 went away"), on the
  // thread whose request found out, from inside that request: it must not use this connection.
  using LostHandler = std::function<void(const std::string&)>;
  static std::unique_ptr<XConnection> Open(const char* display_name, std::string& error,
                                           LostHandler lost = {});
  ~XConnection();
  XConnection(const XConnection&) = delete;
  XConnection& operator=(const XConnection&) = delete;

  Display* display() const { return display_; }
  Window root() const { return root_; }
  // The display's name as Xlib resolved it (":1", ...).
  std::string name() const;
  // Whether the server went away.
  bool Lost() const { return lost_.load(); }

  Atom atom(const char* name);

  // The items of a 32-bit property of type `type` (CARDINAL, WINDOW, ATOM), in order; none when
  // the window has no such property or is gone.
  std::optional<std::vector<unsigned long>> Longs(Window window, const char* property, Atom type);
  std::optional<unsigned long> Long(Window window, const char* property, Atom type);
  // The bytes of an 8-bit property of type `type`.
  std::optional<std::string> Bytes(Window window, const char* property, Atom type);

  // A client message to the root window about `window`, as EWMH requests are made.
  void SendToRoot(Window window, const char* type, const std::array<long, 5>& data);

  // Runs `done` until it holds or `timeout` passes, reading the server's events in between (the
  // caller has selected the ones that signal a change); never spins.
  bool WaitUntil(std::chrono::milliseconds timeout, const std::function<bool()>& done);
  // Drops the events queued so far, catching up with any change of the key map among them.
  void DrainEvents();

 private:
  XConnection(Display* display, LostHandler lost);
  static void OnLost(Display* display, void* connection);

  Display* display_;
  Window root_;
  const LostHandler on_lost_;
  std::atomic<bool> lost_{false};
  std::map<std::string, Atom, std::less<>> atoms_;
};

}  // namespace platform::x11
