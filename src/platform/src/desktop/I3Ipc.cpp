/*
 * Sends one i3-ipc request to sway over its Unix socket and returns the reply's body. I3IpcRequest
 * checks the path and the file's owner, connects with timeouts set, checks who is listening, and
 * only then sends the request and reads the header and body. Any failure returns nullopt with a
 * readable reason in error. Each call uses a connection of its own, which Socket closes on every
 * return.
 */
#include "platform/desktop/I3Ipc.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform::desktop {

namespace {

constexpr std::string_view kMagic = "i3-ipc";
// Six bytes of magic, then the body's length and the message type at four bytes each: 14 in all.
constexpr size_t kHeaderSize = kMagic.size() + 2 * sizeof(uint32_t);
// get_inputs lists every input device with its settings, get_tree every window with its
// properties: some kilobytes each, tens for a crowded desktop, never megabytes.
constexpr uint32_t kLargestReply = 4u << 20;

class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) close(fd_);
  }
  int fd() const { return fd_; }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

 private:
  const int fd_;
};

std::string Reason(const std::string& socket_path, const std::string& what) {
  return "cannot ask sway on " + socket_path + ": " + what;
}

bool SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t sent = send(fd, data, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    // MSG_NOSIGNAL turns a closed connection into this error return instead of a SIGPIPE that
    // could end the process. A partial send just goes round the loop again.
    if (sent <= 0) return false;
    data += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

bool ReceiveAll(int fd, char* data, size_t size) {
  while (size > 0) {
    const ssize_t got = recv(fd, data, size, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // An orderly close leaves errno unset, and callers build their message from it.
      if (got == 0) errno = ECONNRESET;
      return false;
    }
    data += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

std::optional<std::string> I3IpcRequest(const std::string& socket_path, uint32_t type,
                                        std::string_view payload, std::string& error,
                                        std::chrono::milliseconds limit) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The size must stay below the array's so that the zeroed address keeps a terminating null after
  // the path.
  if (socket_path.empty() || socket_path.size() >= sizeof address.sun_path) {
    error = Reason(socket_path, "not a socket path");
    return std::nullopt;
  }
  std::memcpy(address.sun_path, socket_path.data(), socket_path.size());
  struct stat file {};
  // lstat looks at the path itself, so a symbolic link fails the socket test below even if it
  // leads to a socket.
  if (lstat(socket_path.c_str(), &file) != 0) {
    error = Reason(socket_path, std::strerror(errno));
    return std::nullopt;
  }
  if (!S_ISSOCK(file.st_mode) || (file.st_uid != geteuid() && file.st_uid != 0)) {
    error = Reason(socket_path, "not a socket of this user's or root's, not believed");
    return std::nullopt;
  }
  const Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.fd() < 0) {
    error = Reason(socket_path, std::strerror(errno));
    return std::nullopt;
  }
  // Set before connecting: a listener whose backlog is full keeps connect waiting, as long as the
  // send timeout lets it.
  const timeval timeout{static_cast<time_t>(limit.count() / 1000),
                        static_cast<suseconds_t>(limit.count() % 1000 * 1000)};
  // A limit of 1500 ms becomes 1 s and 500000 µs. It bounds each blocking call, not the whole
  // exchange, and zero means no timeout.
  setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(socket.fd(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  if (connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    error = Reason(socket_path, errno == EAGAIN ? "no answer in time" : std::strerror(errno));
    return std::nullopt;
  }
  ucred peer{};
  socklen_t peer_size = sizeof peer;
  // The listener must run as this user or as root, unless the socket file belongs to root, in
  // which case the file's owner settles it.
  if (getsockopt(socket.fd(), SOL_SOCKET, SO_PEERCRED, &peer, &peer_size) != 0 ||
      (peer.uid != geteuid() && peer.uid != 0 && file.st_uid != 0)) {
    error = Reason(socket_path, "the socket is another user's, not believed");
    return std::nullopt;
  }

  std::string request(kMagic);
  // Both fields go out in the machine's own byte order, as the protocol expects, and the reply is
  // read the same way.
  const uint32_t fields[2] = {static_cast<uint32_t>(payload.size()), type};
  request.append(reinterpret_cast<const char*>(fields), sizeof fields);
  request.append(payload);
  if (!SendAll(socket.fd(), request.data(), request.size())) {
    error = Reason(socket_path, std::strerror(errno));
    return std::nullopt;
  }

  char header[kHeaderSize];
  if (!ReceiveAll(socket.fd(), header, sizeof header)) {
    error = Reason(socket_path, errno == EAGAIN ? "no answer in time" : std::strerror(errno));
    return std::nullopt;
  }
  uint32_t reply[2];
  std::memcpy(reply, header + kMagic.size(), sizeof reply);
  // Checked before the body is allocated, so a wrong length cannot ask for more than 4 MiB.
  if (std::string_view(header, kMagic.size()) != kMagic || reply[1] != type ||
      reply[0] > kLargestReply) {
    error = Reason(socket_path, "the answer is not an i3-ipc reply to the request");
    return std::nullopt;
  }
  // A reply of length zero reads nothing and returns an empty string, which is distinct from the
  // nullopt of a failure.
  std::string body(reply[0], '\0');
  if (!ReceiveAll(socket.fd(), body.data(), body.size())) {
    error = Reason(socket_path, errno == EAGAIN ? "no answer in time" : std::strerror(errno));
    return std::nullopt;
  }
  return body;
}

}  // namespace platform::desktop
