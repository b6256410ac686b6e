// Processes a test starts and ends itself: servers, window managers, compositors and their
// clients. Every wait is bounded; every process started is reaped by End or Succeeds.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

// Starts `arguments` (looked up on $PATH) with the test's environment, where `environment`'s
// "NAME=value" entries replace the inherited ones of the same name; its standard streams on
// /dev/null and `keep_fd`, when there is one, as its fd 3. -1 when it cannot be started.
pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            int keep_fd = -1);

// Ends the process, asking first (SIGTERM, then SIGKILL after 5 s), and reaps it.
void End(pid_t pid);

// The first line the process writes on `fd`, without its newline; none at the deadline or when
// the pipe closes first.
std::optional<std::string> ReadLine(int fd, std::chrono::milliseconds limit);

// Whether the process exited with status 0 within 10 s; it is reaped either way.
bool Succeeds(pid_t pid);

}  // namespace test_support
