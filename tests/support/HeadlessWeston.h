// weston for a test: headless, with a runtime directory of its own, as the compositors' account
// (CompositorAccount) when the test runs as root. It offers only its own shell, no window list and
// no virtual input: the compositor that has none of what the Wayland backends ask for. Ended and
// reaped with the object.
#pragma once

#include <sys/types.h>

#include <string>

namespace test_support {

class HeadlessWeston {
 public:
  HeadlessWeston();
  ~HeadlessWeston();
  HeadlessWeston(const HeadlessWeston&) = delete;
  HeadlessWeston& operator=(const HeadlessWeston&) = delete;

  // The socket's whole path, as $WAYLAND_DISPLAY may name it; empty when weston could not be
  // started, and `error()` says why.
  const std::string& socket() const { return socket_; }
  const std::string& runtime_dir() const { return runtime_dir_; }
  const std::string& error() const { return error_; }

 private:
  std::string runtime_dir_;
  std::string socket_;
  std::string error_;
  pid_t weston_ = -1;
};

}  // namespace test_support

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
