// What the wlroots desktop's tests need of the compositors they run: a headless weston (the
// compositor with no foreign-toplevel manager), a bounded wait for what the backend's own thread
// hears, and where a sway's windows are.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace wlroots_testing {

// A private weston on the headless backend, with a runtime directory of its own, as the
// compositor account when the test runs as root. Ended and reaped with the object.
class HeadlessWeston {
 public:
  HeadlessWeston();
  ~HeadlessWeston();
  HeadlessWeston(const HeadlessWeston&) = delete;
  HeadlessWeston& operator=(const HeadlessWeston&) = delete;

  // The socket's path; empty when weston could not be started, and `error()` says why.
  const std::string& socket() const { return socket_; }
  const std::string& error() const { return error_; }

 private:
  std::string scratch_;
  std::string socket_;
  std::string error_;
  pid_t weston_ = -1;
};

// Whether `done()` holds within `limit`, asked every few milliseconds: for what the backend's
// thread takes in as the compositor tells it.
template <typename Done>
bool Eventually(Done done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The name of the workspace holding sway's focused window in its tree (get_tree's JSON); none
// when no window has the focus.
std::optional<std::string> FocusedWorkspace(const std::string& tree);

}  // namespace wlroots_testing

// Skips the test when one of the programs is not installed, unless $CI is set: CI installs them,
// so there their absence fails.
#define REQUIRE_PROGRAMS(...)                                                          \
  do {                                                                                 \
    for (const char* program : {__VA_ARGS__}) {                                        \
      if (test_support::Installed(program)) continue;                                  \
      if (std::getenv("CI") != nullptr) FAIL() << program << " is not installed";      \
      GTEST_SKIP() << program << " is not installed (scripts/install-deps.sh has it)"; \
    }                                                                                  \
  } while (false)
