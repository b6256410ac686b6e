// The client of scrollwick's GNOME Shell extension: org.scrollwick.GnomeShell1 at
// /org/scrollwick/GnomeShell1 on the session bus (packaging/gnome-extension/*/
// org.scrollwick.GnomeShell1.xml). A Wayland client cannot list another client's windows, nor
// activate or minimise them; the Shell can, and the extension exports just that.
//
// One sd-bus connection of its own, not thread safe: its owner guards it with a lock. Every call
// is a round trip; the Changed signal the extension sends after each change wakes WaitUntil, which
// never spins.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/BrowserWindows.h"

struct sd_bus;
struct sd_bus_message;
struct sd_bus_slot;

namespace platform::gnome {

inline constexpr const char* kShellBusName = "org.scrollwick.GnomeShell1";
inline constexpr const char* kShellObjectPath = "/org/scrollwick/GnomeShell1";
inline constexpr const char* kExtensionId = "scrollwick@scrollwick.invalid";

// One window as the extension describes it.
struct ShellWindow {
  uint32_t id = 0;  // grows with each window the Shell makes
  pid_t pid = 0;    // 0: the Shell cannot tell
  std::string wm_class;
  std::string title;
  desktop::ContentArea content;
  bool minimized = false;
  bool focused = false;
  int32_t workspace = -1;  // -1: on every workspace
};

struct ShellWorkspaces {
  int32_t active = 0;
  int32_t count = 1;
};

class ShellBridge {
 public:
  // Hears once that the bus or the extension went away, from inside the call that found out.
  using LostHandler = std::function<void(const std::string&)>;

  // Connects to the bus at `address` (empty: the session bus) and asks the extension for its
  // workspaces. Null, with `error` in one line that says how to fix it, when the bus cannot be
  // reached, the extension is not on it, or it refuses this user.
  static std::unique_ptr<ShellBridge> Open(const std::string& address, LostHandler lost,
                                           std::string& error);
  ~ShellBridge();
  ShellBridge(const ShellBridge&) = delete;
  ShellBridge& operator=(const ShellBridge&) = delete;

  // In stacking order, the front one first; empty once lost.
  std::vector<ShellWindow> Windows();
  // Nothing once lost.
  std::optional<ShellWorkspaces> Workspaces();
  // False when the extension did not take the request (a window gone, an index past the last).
  bool Activate(uint32_t id);
  bool Minimize(uint32_t id);
  bool ActivateWorkspace(int32_t index);

  // Runs `done` until it holds or `timeout` passes, waking at each Changed signal.
  bool WaitUntil(std::chrono::milliseconds timeout, const std::function<bool()>& done);

  // Whether the bus or the extension went away.
  bool Lost() const { return lost_; }

 private:
  ShellBridge(sd_bus* bus, LostHandler lost);
  // Calls `method` with arguments of `types` (sd-bus's signature letters, then the values); the
  // reply, which the caller unrefs, or null when the call failed.
  sd_bus_message* Call(const char* method, const char* types, ...);
  // A failed call: lost for good when the bus itself is gone or the extension left it.
  void Failed(int result, const char* error_name);

  sd_bus* bus_;
  sd_bus_slot* changes_ = nullptr;
  const LostHandler on_lost_;
  bool lost_ = false;
};

}  // namespace platform::gnome
