// What the Wayland sink's tests share: a bounded wait; weston and REQUIRE_PROGRAMS are
// support/HeadlessWeston.h's.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/Eventually.h"
#include "support/HeadlessSway.h"
#include "support/HeadlessWeston.h"

namespace wayland_testing {

template <typename Predicate>
bool WaitUntil(Predicate done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  return test_support::Eventually(done, limit, std::chrono::milliseconds(20));
}

}  // namespace wayland_testing
