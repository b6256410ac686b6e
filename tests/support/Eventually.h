// A bounded wait for what another process, or a backend's own thread, brings about: whether
// `done()` holds within `limit`, asked every `poll`.
#pragma once

#include <chrono>
#include <thread>

namespace test_support {

template <typename Done>
bool Eventually(Done done, std::chrono::milliseconds limit = std::chrono::seconds(5),
                std::chrono::milliseconds poll = std::chrono::milliseconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(poll);
  }
  return true;
}

}  // namespace test_support
