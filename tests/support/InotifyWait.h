// Waiting for a condition on a file without polling it on a timer: the condition is checked again
// whenever inotify reports one of the given events on the file.
#pragma once

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace testing_support {

// Until `done` holds, checked again on each of `events` (IN_CLOSE, IN_MODIFY, ...) on `watched`;
// false when it did not hold within `bound`.
inline bool WaitWatching(const std::string& watched, uint32_t events,
                         std::chrono::milliseconds bound, const std::function<bool()>& done) {
  const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch < 0) return false;
  inotify_add_watch(watch, watched.c_str(), events);
  const auto deadline = std::chrono::steady_clock::now() + bound;
  bool reached = false;
  for (;;) {
    reached = done();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (reached || left.count() <= 0) break;
    pollfd ready{watch, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) > 0) {
      char buffer[4096];
      while (read(watch, buffer, sizeof buffer) > 0) {
      }
    }
  }
  close(watch);
  return reached;
}

}  // namespace testing_support
