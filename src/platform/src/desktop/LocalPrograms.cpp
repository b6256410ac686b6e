#include "platform/desktop/LocalPrograms.h"

#include <cerrno>
#include <csignal>
#include <filesystem>

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "ChildSignals.h"

namespace platform::desktop {
namespace {

constexpr const char* kOpener = "/usr/bin/xdg-open";

// Reads until end of file; false on a read error.
bool ReadAll(int fd, void* buffer, size_t size, size_t* got) {
  *got = 0;
  while (*got < size) {
    const ssize_t count = ::read(fd, static_cast<char*>(buffer) + *got, size - *got);
    if (count == 0) return true;
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    *got += static_cast<size_t>(count);
  }
  return true;
}

}  // namespace

LaunchPlan PlanLaunch(const std::string& local_path) {
  LaunchPlan plan;
  std::error_code error;
  const std::filesystem::path absolute =
      local_path.empty() ? std::filesystem::path() : std::filesystem::absolute(local_path, error);
  struct stat info;
  if (absolute.empty() || error || ::stat(absolute.c_str(), &info) != 0) {
    plan.status = B_ENTRY_NOT_FOUND;
    return plan;
  }
  // The absolute path can never be taken for an option by the opener.
  if (S_ISREG(info.st_mode) && ::access(absolute.c_str(), X_OK) == 0) {
    plan.argv = {absolute.string()};
  } else if (::access(kOpener, X_OK) == 0) {
    plan.argv = {kOpener, absolute.string()};
  } else {
    plan.status = B_LAUNCH_FAILED;
  }
  return plan;
}

status_t StartDetached(const std::vector<std::string>& argv) {
  if (argv.empty()) return B_BAD_VALUE;
  // Everything the children need is made before forking: between fork and exec only
  // async-signal-safe calls are allowed.
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd < 0) return B_LAUNCH_FAILED;
  // The program's exec closes this pipe; a failed exec writes its errno into it first.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    ::close(null_fd);
    return B_LAUNCH_FAILED;
  }

  const pid_t middle = ::fork();
  if (middle == 0) {
    // The middle process ends at once, so the program is handed to init and never waited for here.
    const pid_t program = ::fork();
    if (program == 0) {
      // Whatever the calling reader has: normal scheduling rather than real time, no signal
      // blocked or ignored.
      sched_param normal{};
      ::sched_setscheduler(0, SCHED_OTHER, &normal);
      if (::getpriority(PRIO_PROCESS, 0) < 0) ::setpriority(PRIO_PROCESS, 0, 0);
      ResetEveryDisposition();
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::setsid();
      ::dup2(null_fd, STDIN_FILENO);
      ::dup2(null_fd, STDOUT_FILENO);
      ::dup2(null_fd, STDERR_FILENO);
      ::execv(args[0], args.data());
      const int failure = errno;
      [[maybe_unused]] const ssize_t ignored = ::write(report[1], &failure, sizeof failure);
      ::_exit(127);
    }
    if (program < 0) {
      const int failure = errno;
      [[maybe_unused]] const ssize_t ignored = ::write(report[1], &failure, sizeof failure);
    }
    ::_exit(0);
  }
  ::close(report[1]);
  ::close(null_fd);
  if (middle < 0) {
    ::close(report[0]);
    return B_LAUNCH_FAILED;
  }
  int wait_status;
  while (::waitpid(middle, &wait_status, 0) < 0 && errno == EINTR) {
  }

  int failure = 0;
  size_t got = 0;
  const bool read_ok = ReadAll(report[0], &failure, sizeof failure, &got);
  ::close(report[0]);
  return read_ok && got == 0 ? B_OK : B_LAUNCH_FAILED;
}

}  // namespace platform::desktop
