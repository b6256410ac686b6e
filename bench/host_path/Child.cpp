/*
 * Starts a program with posix_spawn, watches it through a pidfd and reaps it once. The child stays
 * unreaped until End, so its pid cannot pass to another process while signals may still be sent to
 * it. The status End stores marks the child as finished for the other methods.
 */
#include "host_path/Child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

extern char** environ;

namespace bench {

Child::Child(const ChildSetup& setup) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A descriptor given to itself loses its close-on-exec flag (glibc 2.29 and later).
  for (const auto& [from, to] : setup.descriptors) {
    posix_spawn_file_actions_adddup2(&actions, from, to);
  }
  std::vector<char*> argv, environment;
  // posix_spawn wants char* arrays closed by a null; the strings stay in setup, which outlives the
  // call. argv[0] must be a path, as PATH is not searched.
  for (const std::string& word : setup.argv) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  for (const std::string& entry : setup.environment) {
    environment.push_back(const_cast<char*>(entry.c_str()));
  }
  environment.push_back(nullptr);
  // The child takes the CPUs (and scheduling) of the thread that starts it.
  const int spawned =
      posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environment.data());
  posix_spawn_file_actions_destroy(&actions);
  // The error comes back as the result, not in errno.
  if (spawned != 0) {
    throw std::runtime_error("cannot start " + setup.argv[0] + ": " + std::strerror(spawned));
  }
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd_ < 0) {
    // Saved first, since End's own calls may change errno. The destructor does not run when a
    // constructor throws, so the child has to be ended here.
    const int error = errno;
    End(std::chrono::milliseconds(0));
    throw std::runtime_error(std::string("cannot watch a child (pidfd_open): ") +
                             std::strerror(error));
  }
}

Child::~Child() {
  if (!status_) End(std::chrono::seconds(5));
  if (pidfd_ >= 0) close(pidfd_);
}

// Only looks, without waiting or reaping: Status stays empty until End, even when this returns
// true.
bool Child::Ended() const {
  if (status_) return true;
  pollfd ended{pidfd_, POLLIN, 0};
  return poll(&ended, 1, 0) == 1;
}

std::string Child::End(std::chrono::milliseconds bound) {
  if (!status_) {
    kill(pid_, SIGTERM);
    pollfd ended{pidfd_, POLLIN, 0};
    // Without a pidfd there is nothing to wait on, so SIGKILL follows at once, as it does when the
    // bound runs out.
    if (pidfd_ < 0 || poll(&ended, 1, static_cast<int>(bound.count())) != 1) kill(pid_, SIGKILL);
    Reap();
  }
  return DescribeStatus(*status_);
}

void Child::Reap() {
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  status_ = status;
}

std::string DescribeStatus(int status) {
  if (WIFEXITED(status)) return "exited with " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "ended with status " + std::to_string(status);
}

std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& names) {
  std::vector<std::string> kept;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    bool dropped = false;
    // Whole names are compared: dropping PATH removes "PATH=/bin" but keeps "PATH_X=1".
    for (const std::string& other : names) dropped = dropped || other == name;
    if (!dropped) kept.push_back(text);
  }
  return kept;
}

}  // namespace bench
