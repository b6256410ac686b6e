#include "support/ChildProcesses.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

extern char** environ;

namespace test_support {
namespace {

constexpr std::chrono::milliseconds kStartLimit{10000};
constexpr int kEndLimitMs = 5000;

}  // namespace

pid_t Spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            int keep_fd) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    const std::string_view name = variable.substr(0, variable.find('=') + 1);
    // The test's own settings replace the inherited ones of the same name.
    bool replaced = false;
    for (const std::string& own : environment) replaced = replaced || own.starts_with(name);
    if (!replaced) variables.emplace_back(variable);
  }
  variables.insert(variables.end(), environment.begin(), environment.end());
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const int quiet = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  posix_spawn_file_actions_adddup2(&actions, quiet, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, quiet, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, quiet, STDERR_FILENO);
  // dup2 onto the same number would keep close-on-exec; fd 3 is where the child finds it.
  if (keep_fd >= 0) posix_spawn_file_actions_adddup2(&actions, keep_fd, 3);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(quiet);
  return pid;
}

// Ends the process, asking first, and reaps it; bounded by a pidfd wait.
void End(pid_t pid) {
  if (pid <= 0) return;
  const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  ::kill(pid, SIGTERM);
  if (handle >= 0) {
    pollfd exited{handle, POLLIN, 0};
    if (::poll(&exited, 1, kEndLimitMs) <= 0) ::kill(pid, SIGKILL);
    ::close(handle);
  }
  int status;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// The first line the process writes on `fd`, without its newline; none at the deadline or when
// the pipe closes first.
std::optional<std::string> ReadLine(int fd, std::chrono::milliseconds limit) {
  std::string text;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (text.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd readable{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
      return std::nullopt;
    }
    char buffer[256];
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count <= 0) return std::nullopt;
    text.append(buffer, static_cast<size_t>(count));
  }
  return text.substr(0, text.find('\n'));
}

// Whether the process exited with status 0 within the limit; it is reaped either way.
bool Succeeds(pid_t pid) {
  if (pid <= 0) return false;
  const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (handle >= 0) {
    pollfd exited{handle, POLLIN, 0};
    if (::poll(&exited, 1, static_cast<int>(kStartLimit.count())) <= 0) ::kill(pid, SIGKILL);
    ::close(handle);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace test_support
