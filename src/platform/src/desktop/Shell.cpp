#include "platform/desktop/Shell.h"

#include <cerrno>
#include <csignal>

#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/control/Observer.h"
#include "platform/control/RunningCommands.h"
#include "platform/desktop/LocalPrograms.h"
#include "platform/desktop/ProgramsBackend.h"
#include "platform/desktop/ShellLine.h"

#include "ChildSignals.h"

namespace platform {

int RunShellCommand(const char* command_line) {
  if (command_line == nullptr) return -1;
  CurrentObserver().Observe(effect::ShellCommand{command_line});
  return desktop::CurrentPrograms().RunShellCommand(command_line);
}

}  // namespace platform

namespace platform::desktop {
namespace {

constexpr const char* kShell = "/bin/sh";

// The shell starts with no signal blocked and every signal at its default, the C library's own
// real-time ones too, with normal scheduling even when the calling reader runs at real-time
// priority (a busy command must not starve the machine), and in a process group of its own,
// which a stop can end as a whole.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    posix_spawnattr_init(&attributes_);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes_, &none);
    const sigset_t every = EverySignal();
    posix_spawnattr_setsigdefault(&attributes_, &every);
    sched_param normal{};
    normal.sched_priority = 0;
    posix_spawnattr_setschedpolicy(&attributes_, SCHED_OTHER);
    posix_spawnattr_setschedparam(&attributes_, &normal);
    posix_spawnattr_setpgroup(&attributes_, 0);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                               POSIX_SPAWN_SETSCHEDULER | POSIX_SPAWN_SETPGROUP);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

}  // namespace

int RunShellLine(const char* command_line) {
  if (command_line == nullptr) return -1;
  std::optional<ShellInvocation> invocation = PrepareShellInvocation(command_line);
  if (!invocation) return -1;

  // "--" keeps a line that starts with "-" from being read as options of the shell.
  char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>("--"),
                  invocation->line.data(), nullptr};
  std::vector<char*> environment = invocation->EnvironmentPointers();
  SpawnAttributes attributes;
  pid_t shell;
  if (posix_spawn(&shell, kShell, nullptr, attributes.get(), argv, environment.data()) != 0) {
    return -1;
  }
  const bool tracked = desktop::CommandStarted(shell);
  if (!tracked) ::kill(-shell, SIGKILL);  // the host is stopping
  // Waited for without reaping first, so the group is out of the registry before its number is
  // free to be taken again.
  siginfo_t ended;
  while (::waitid(P_PID, static_cast<id_t>(shell), &ended, WEXITED | WNOWAIT) < 0 &&
         errno == EINTR) {
  }
  if (tracked) desktop::CommandEnded(shell);
  int status;
  while (::waitpid(shell, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

}  // namespace platform::desktop
