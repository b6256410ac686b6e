/*
 * Binds a datagram socket to an abstract name made from the process id, then hands out its
 * messages one at a time, waiting no longer than the caller allows.
 */
#include "notify_listener.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace host_testing {

NotifyListener::NotifyListener() : name_("@scrollwick-test-notify-" + std::to_string(getpid())) {
  fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, name_.data() + 1, name_.size() - 1);
  // The "@" stands for the zero byte that starts an abstract name, so it is counted here but not
  // copied. The length marks where the name ends: a larger one would make trailing zeros part of
  // it.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name_.size());
  if (fd_ < 0 || bind(fd_, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    throw std::runtime_error(std::string("cannot bind the notify socket: ") + std::strerror(errno));
  }
}

NotifyListener::~NotifyListener() {
  close(fd_);
}

std::optional<std::string> NotifyListener::Receive(std::chrono::milliseconds limit) {
  pollfd readable{fd_, POLLIN, 0};
  if (poll(&readable, 1, static_cast<int>(limit.count())) != 1) return std::nullopt;
  char message[4096];
  const ssize_t size = recv(fd_, message, sizeof message, 0);
  if (size < 0) return std::nullopt;
  return std::string(message, static_cast<size_t>(size));
}

}  // namespace host_testing
