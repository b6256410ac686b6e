// A private X session for a test: an Xvfb server on a display it picks itself, and optionally a
// window manager on it with a scratch home and configuration of four workspaces and no key or
// mouse bindings: openbox, xfwm4 (with the xfconf daemon on a session bus of the session's own),
// fluxbox or icewm. Every start is waited for on a condition, bounded; every process is ended and
// reaped when the session goes.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace x11_testing {

class XSession {
 public:
  enum class Manager { kNone, kOpenbox, kXfwm4, kFluxbox, kIcewm };
  explicit XSession(Manager manager);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // Empty when the session could not be started; `error()` says why.
  const std::string& display() const { return display_; }
  const std::string& error() const { return error_; }

  // Kills the X server at once, as a crash would, and reaps it; its clients lose it.
  void KillServer();

 private:
  struct Launch {
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
  };
  void StartServer();
  // The window manager's command and environment, after starting what it needs; none on failure.
  bool Prepare(Manager manager, Launch& launch);
  bool StartXfconf(Launch& launch);
  void StartManager(Manager manager, const Launch& launch);

  std::string scratch_;
  std::string display_;
  std::string error_;
  pid_t server_ = -1;
  pid_t manager_ = -1;
  std::vector<pid_t> helpers_;  // what the manager needs, ended after it in reverse order
};

// "openbox", "xfwm4", ..., for test names.
const char* NameOf(XSession::Manager manager);

}  // namespace x11_testing
