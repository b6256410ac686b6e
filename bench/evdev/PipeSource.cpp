#include "evdev/PipeSource.h"

#include <unistd.h>

#include <cerrno>

namespace bench {

PipeSource::~PipeSource() {
  close(fd_);
}

int PipeSource::Next(input_event& event) {
  if (next_ == filled_) {
    const ssize_t got = read(fd_, buffer_.data(), sizeof buffer_);
    if (got < 0) return errno == EAGAIN || errno == EINTR ? 0 : -errno;
    if (got == 0) return -ENODEV;  // the writer has gone
    next_ = 0;
    // Writers put whole records in one write, which a pipe keeps together.
    filled_ = static_cast<size_t>(got) / sizeof(input_event);
    if (filled_ == 0) return 0;
  }
  event = buffer_[next_++];
  return 1;
}

}  // namespace bench
