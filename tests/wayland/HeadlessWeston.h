// What the Wayland sink's tests share: weston headless as the compositor that offers no virtual
// input, a bounded wait, and the rule for compositors that are not installed.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/HeadlessSway.h"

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

// Skips a test without the programs, unless on CI, which must run it.
#define REQUIRE_PROGRAMS(...)                                                   \
  for (const char* program : {__VA_ARGS__}) {                                   \
    if (test_support::Installed(program)) continue;                             \
    if (std::getenv("CI") != nullptr) FAIL() << program << " is not installed"; \
    GTEST_SKIP() << program << " is not installed (scripts/install-deps.sh)";   \
  }

// weston, started headless as the compositors' account (test_support::CompositorAccount) on a
// runtime directory and socket of its own; ended and reaped with the object.
class HeadlessWeston {
 public:
  HeadlessWeston();
  ~HeadlessWeston();
  HeadlessWeston(const HeadlessWeston&) = delete;
  HeadlessWeston& operator=(const HeadlessWeston&) = delete;

  // The socket's whole path, as $WAYLAND_DISPLAY may name it; empty when weston did not start.
  const std::string& socket() const { return socket_; }
  const std::string& runtime_dir() const { return runtime_dir_; }
  const std::string& error() const { return error_; }

 private:
  std::string runtime_dir_, socket_, error_;
  pid_t weston_ = -1;
};

}  // namespace wayland_testing
