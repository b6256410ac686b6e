/*
 * Moves the manager's socket name out of the environment into one process-wide string, and later
 * sends a single datagram to the socket it names. TakeNotifySocket has to run first, since
 * NotifyReady looks only at the stored string. An unset and an empty variable both leave that
 * string empty, and then nothing is sent and no error is returned.
 */
#include "service_ready.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <fmt/format.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace service_ready {
namespace {

// Set once in main before any thread starts, read after.
std::string& NotifySocket() {
  static std::string socket;
  return socket;
}

}  // namespace

void TakeNotifySocket() {
  const char* socket = std::getenv("NOTIFY_SOCKET");
  NotifySocket() = socket != nullptr ? socket : "";
  unsetenv("NOTIFY_SOCKET");
}

std::optional<std::string> NotifyReady() {
  const std::string& name = NotifySocket();
  if (name.empty()) return std::nullopt;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The name must be shorter than sun_path, so that a path keeps a terminating zero from the
  // zeroed address.
  if ((name[0] != '/' && name[0] != '@') || name.size() >= sizeof address.sun_path) {
    return fmt::format("NOTIFY_SOCKET={} is no socket path or abstract name", name);
  }
  std::memcpy(address.sun_path, name.data(), name.size());
  if (name[0] == '@') address.sun_path[0] = '\0';
  // Counts the name's own bytes only: in an abstract name trailing zeros would be part of the
  // name, and the address would be another one.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());

  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fmt::format("cannot make a socket: {}", std::strerror(errno));
  constexpr std::string_view kReady = "READY=1";
  const ssize_t sent = sendto(fd, kReady.data(), kReady.size(), 0,
                              reinterpret_cast<const sockaddr*>(&address), length);
  // Kept before close(), which may overwrite errno.
  const int error = errno;
  close(fd);
  if (sent != static_cast<ssize_t>(kReady.size())) {
    return fmt::format("cannot tell the service manager on {} that the host is ready: {}", name,
                       std::strerror(error));
  }
  return std::nullopt;
}

}  // namespace service_ready
