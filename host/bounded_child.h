// Runs a program to read what it prints: no shell, standard input from /dev/null, its output on
// pipes, for a bounded time. A child still running at the limit is killed and reaped, so none is
// ever left behind.
#pragma once

#include <chrono>
#include <string>
#include <vector>

struct ChildRun {
  enum class Outcome {
    kExited,      // exit_status says how
    kNotStarted,  // error says why (no such program, ...)
    kTimedOut,    // killed at the limit
    kSignalled,   // ended by a signal of its own
  };
  Outcome outcome = Outcome::kNotStarted;
  int exit_status = -1;
  std::string out;  // at most kMaxChildOutput bytes of each stream are kept
  std::string err;
  std::string error;
};

inline constexpr size_t kMaxChildOutput = 64 * 1024;

// `argv[0]` is looked up in PATH. The child gets this process' environment, no signal blocked or
// ignored, and no descriptor but its three standard ones.
ChildRun RunBounded(const std::vector<std::string>& argv, std::chrono::milliseconds limit);
