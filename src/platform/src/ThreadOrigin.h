// Inside the platform only: which work a thread was spawned for.
//
// The USB Kit runs each device's arrival under an origin named after the device, so the threads
// the roster starts for it (its reader) carry that name. The simulated bus asks whether any of them
// still runs, to know whether a device has a reader to wait for. None of this is part of any
// header the add-on, a host or a backend sees.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::internal {

// Threads spawned on this thread while an origin is in scope remember it.
class ScopedThreadOrigin {
 public:
  explicit ScopedThreadOrigin(std::string origin);
  ~ScopedThreadOrigin();
  ScopedThreadOrigin(const ScopedThreadOrigin&) = delete;
  ScopedThreadOrigin& operator=(const ScopedThreadOrigin&) = delete;

 private:
  std::string previous_;
};

// Live threads (see platform::CountLiveThreads) spawned under this origin; none for "".
size_t CountLiveThreads(std::string_view origin);

}  // namespace platform::internal
