// What a mocked device node's tests need to know of the process' own descriptors: umockdev does not
// say when a client closes the node, so the descriptors in /proc/self/fd tell how many have it
// open, and inotify says when one of them closes.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "support/InotifyWait.h"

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
  return WaitWatching(watched, IN_CLOSE, bound, closed);
}

}  // namespace testing_support
