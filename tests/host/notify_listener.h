// The service manager's end of the readiness protocol: a datagram socket the host is told of in
// NOTIFY_SOCKET, here under an abstract name of this process' own.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace host_testing {

class NotifyListener {
 public:
  NotifyListener();
  ~NotifyListener();

  // As NOTIFY_SOCKET gives it: "@" and the abstract name.
  const std::string& Name() const { return name_; }
  // The next message, or none if none came within `limit`.
  std::optional<std::string> Receive(std::chrono::milliseconds limit);

  NotifyListener(const NotifyListener&) = delete;
  NotifyListener& operator=(const NotifyListener&) = delete;

 private:
  int fd_ = -1;
  std::string name_;
};

}  // namespace host_testing
