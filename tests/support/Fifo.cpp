#include "support/Fifo.h"

#include <cerrno>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace testing_support {

Fifo::Fifo(std::string local_path) : path_(std::move(local_path)) {
  EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0) << path_;
  // Holding both ends, the test never waits for a partner to open, and a partner never sees
  // the end of the pipe while the test keeps it.
  fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_GE(fd_, 0) << path_;
}

Fifo::~Fifo() {
  if (fd_ >= 0) ::close(fd_);
  ::unlink(path_.c_str());
}

std::optional<std::string> Fifo::ReadLine(std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::string line;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd entry{fd_, POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char byte;
    if (::read(fd_, &byte, 1) != 1) return std::nullopt;
    if (byte == '\n') return line;
    line += byte;
  }
}

void Fifo::Write(std::string_view bytes) {
  EXPECT_EQ(::write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

}  // namespace testing_support
