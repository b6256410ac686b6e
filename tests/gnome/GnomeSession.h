// A private GNOME Shell for a test: headless, on Wayland, as the unprivileged user wltest (made
// when missing) with a scratch home that holds scrollwick's extension, enabled or not, three fixed
// workspaces, and a session bus that admits every user. The test process is root; it reaches the
// Shell's bus as wltest (ConnectAsUser) or as itself, and starts foot windows as wltest. Every
// start is waited for, bounded; every process is ended and reaped when the session goes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gnome/GnomeDesktop.h"

namespace gnome_testing {

inline constexpr std::chrono::milliseconds kStartLimit{30000};

class GnomeSession {
 public:
  explicit GnomeSession(bool extension_enabled);
  ~GnomeSession();
  GnomeSession(const GnomeSession&) = delete;
  GnomeSession& operator=(const GnomeSession&) = delete;

  // Why the Shell cannot be had on this machine at all (not root, no gnome-shell): the test is
  // skipped, unless $CI is set. Empty when it can.
  static std::string Unavailable();

  // Empty once the Shell is up (with the extension on the bus when enabled); why not otherwise.
  const std::string& error() const { return error_; }
  const std::string& bus_address() const { return bus_address_; }
  uid_t uid() const { return uid_; }
  // The last lines the Shell wrote, for a failure's message.
  std::string ShellLog() const;

  // Opens the desktop on the Shell's bus with the connection credited to wltest, as the user's
  // own input_server would be.
  std::unique_ptr<platform::gnome::GnomeDesktop> ConnectAsUser(
      platform::gnome::GnomeOptions options, std::string& error);
  // A connection of the test's own to the extension, as wltest, to see what the Shell shows.
  std::unique_ptr<platform::gnome::ShellBridge> ObserveAsUser(std::string& error);

  // A foot window as wltest with this app id and title, in a process of its own; it may take a
  // moment to show.
  void OpenWindow(const std::string& app_id, const std::string& title);
  // The same in one foot server (started at the first), so that all these windows are one
  // process's.
  void OpenSharedWindow(const std::string& app_id, const std::string& title);
  // Ends the Shell and its bus.
  void EndShell();

 private:
  pid_t Start(const std::vector<std::string>& arguments, const std::string& log);
  // `command` run as wltest in the Shell's session.
  std::vector<std::string> AsUser(const std::vector<std::string>& command) const;

  bool WaitForBus();

  std::string workdir_;
  std::string wayland_;
  std::string error_;
  std::string bus_address_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  pid_t shell_ = -1;
  pid_t server_ = -1;  // foot --server
  std::vector<pid_t> clients_;
};

// Runs `done` every 50 ms until it holds or `limit` passes.
bool Eventually(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::milliseconds(10000));

}  // namespace gnome_testing
