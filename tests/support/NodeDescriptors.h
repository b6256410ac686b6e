// What a mocked device node's tests need to know of the process' own descriptors: umockdev does not
// say when a client closes the node, so the descriptors in /proc/self/fd tell how many have it
// open, and inotify says when one of them closes.
#pragma once

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace testing_support {

// How many of this process' descriptors have the file `node` describes open.
inline int CountDescriptorsOf(const struct stat& node) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    struct stat other {};
    if (stat(entry.path().c_str(), &other) != 0) continue;
    if (other.st_dev == node.st_dev && other.st_ino == node.st_ino) ++count;
  }
  return count;
}

// Until `closed` holds, checked again whenever a descriptor of `watched` is closed; false when it
// did not hold within `bound`.
inline bool WaitUntilClosed(const std::string& watched, std::chrono::milliseconds bound,
                            const std::function<bool()>& closed) {
  const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch < 0) return false;
  inotify_add_watch(watch, watched.c_str(), IN_CLOSE);
  const auto deadline = std::chrono::steady_clock::now() + bound;
  bool done = false;
  for (;;) {
    done = closed();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (done || left.count() <= 0) break;
    pollfd ready{watch, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) > 0) {
      char events[4096];
      while (read(watch, events, sizeof events) > 0) {
      }
    }
  }
  close(watch);
  return done;
}

}  // namespace testing_support
