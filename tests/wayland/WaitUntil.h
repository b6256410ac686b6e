// What the Wayland sink's tests share: a bounded wait; weston and REQUIRE_PROGRAMS are
// support/HeadlessWeston.h's.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/HeadlessSway.h"
#include "support/HeadlessWeston.h"

namespace wayland_testing {

template <typename Predicate>
bool WaitUntil(Predicate done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace wayland_testing
