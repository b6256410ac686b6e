// A private sway for a test: headless, with no input devices and the pixman renderer, on a runtime
// directory of its own, and the clients a test starts in it. sway refuses to run as root, so when
// the test does it runs as the unprivileged account CompositorAccount makes once. Every start is
// waited for, bounded; sway and what it started end with the fixture.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// The account compositors run as: the test's own, or "wltest" (made when missing) when the test
// runs as root. None, with `error`, when it cannot be had.
struct Account {
  std::string name;
  uid_t uid = 0;
  gid_t gid = 0;
};
std::optional<Account> CompositorAccount(std::string& error);

// Whether a program is on $PATH.
bool Installed(const std::string& program);

class HeadlessSway {
 public:
  // `extra_config` is appended to the configuration (workspaces, rules).
  explicit HeadlessSway(const std::string& extra_config = "");
  ~HeadlessSway();
  HeadlessSway(const HeadlessSway&) = delete;
  HeadlessSway& operator=(const HeadlessSway&) = delete;

  // Empty when sway could not be started; `error()` says why.
  const std::string& ipc_socket() const { return ipc_socket_; }
  const std::string& error() const { return error_; }
  // The Wayland socket's name in runtime_dir(), for $WAYLAND_DISPLAY.
  const std::string& wayland_display() const { return wayland_display_; }
  const std::string& runtime_dir() const { return runtime_dir_; }
  // WAYLAND_DISPLAY, XDG_RUNTIME_DIR and SWAYSOCK, for a client of the test's own.
  std::vector<std::string> ClientEnvironment() const;

  // swaymsg with these arguments: what it printed, none when it failed.
  std::optional<std::string> Message(const std::vector<std::string>& arguments);
  // `command_line` started by sway itself (its `exec`), so as sway's account.
  bool Exec(const std::string& command_line);
  // Waits until the tree holds `count` windows of the app id (or X11 class); false at the limit.
  bool WaitForWindows(const std::string& app_id, size_t count,
                      std::chrono::milliseconds limit = std::chrono::seconds(10));
  // The tree (get_tree) as sway prints it in JSON; empty on failure.
  std::string Tree();

  // Kills sway at once, as a crash would, and reaps it; its clients and sockets lose it.
  void Kill();

 private:
  std::string scratch_;
  std::string runtime_dir_;
  std::string ipc_socket_;
  std::string wayland_display_;
  std::string error_;
  pid_t sway_ = -1;
};

}  // namespace test_support
