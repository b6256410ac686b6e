// A private headless KWin for a test: kwin_wayland --virtual on a Wayland socket of its own,
// on a session bus of its own (dbus-daemon), both run as the unprivileged user wltest when the
// test runs as root (KWin will not run as root), with a bus policy that lets root in as well; and
// Wayland windows of a given app id on it. Every start is waited for, bounded; every process is
// ended and reaped when the session goes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/Eventually.h"

namespace kde_testing {

class KwinSession {
 public:
  KwinSession();
  ~KwinSession();
  KwinSession(const KwinSession&) = delete;
  KwinSession& operator=(const KwinSession&) = delete;

  // Empty when KWin could not be started; `error()` says why, `missing()` whether it is not
  // installed at all.
  const std::string& bus_address() const { return bus_address_; }
  const std::string& error() const { return error_; }
  bool missing() const { return missing_; }

  // Adds a virtual desktop at the end, named `name`; whether KWin took it.
  bool AddDesktop(const std::string& name);
  // Starts a process with `count` windows of app id `app_id`, each titled `title`; its pid.
  pid_t OpenWindows(const std::string& app_id, const std::string& title, int count = 1);
  // Ends the process and reaps it.
  void Close(pid_t client);
  // The JSON of a JavaScript expression evaluated in a KWin script of the test's own, read back
  // from what the script prints; nullopt when KWin did not run it in time.
  std::optional<std::string> Evaluate(const std::string& expression);
  // Whether KWin has a script of this name loaded.
  bool ScriptLoaded(const std::string& name);
  // Loads (without running) a script of this name that does nothing; whether KWin took it.
  bool LoadIdleScript(const std::string& name);
  // Ends KWin at once, as a crash would; its bus stays.
  void Kill();

 private:
  pid_t Spawn(const std::vector<std::string>& arguments,
              const std::vector<std::string>& environment, const std::string& output);
  void End(pid_t& process);
  // A method call to KWin on a connection of the test's own; whether it succeeded.
  bool CallKwin(const char* path, const char* interface, const char* method, const char* types,
                const std::string& argument, const std::string& second, int32_t* answer);

  std::string scratch_;
  std::string runtime_;
  std::string bus_address_;
  std::string error_;
  bool missing_ = false;
  uid_t user_ = 0;
  gid_t group_ = 0;
  pid_t bus_ = -1;
  pid_t kwin_ = -1;
  std::vector<pid_t> clients_;
  int evaluations_ = 0;
};

using test_support::Eventually;

}  // namespace kde_testing
