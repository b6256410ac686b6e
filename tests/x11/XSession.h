// A private X session for a test: an Xvfb server on a display it picks itself, and optionally
// openbox on it with a scratch configuration of four workspaces and no key or mouse bindings.
// Every start is waited for on a condition, bounded; both are ended and reaped when the session
// goes.
#pragma once

#include <sys/types.h>

#include <string>

namespace x11_testing {

class XSession {
 public:
  enum class Manager { kNone, kOpenbox };
  explicit XSession(Manager manager);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // Empty when the session could not be started; `error()` says why.
  const std::string& display() const { return display_; }
  const std::string& error() const { return error_; }

 private:
  void StartServer();
  void StartManager();

  std::string scratch_;
  std::string display_;
  std::string error_;
  pid_t server_ = -1;
  pid_t manager_ = -1;
};

}  // namespace x11_testing
