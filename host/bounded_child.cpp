/*
 * Starts a program with posix_spawnp, gathers its two output streams through non-blocking pipes
 * and turns its end into a ChildRun. One deadline, taken just after the spawn, covers two phases:
 * the pipes are polled until both have ended, then a pidfd is polled for the exit itself. Once the
 * child exists, each way out goes through Reap, so no zombie stays. A failure before that leaves
 * the outcome at its default, kNotStarted, with the reason in `error`.
 */
#include "bounded_child.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/control/BootPaths.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Whatever the calling thread has blocked (the host blocks the signals its watcher waits for) is
// not the child's business.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    posix_spawnattr_init(&attributes_);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes_, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // exec resets caught signals by itself but keeps ignored ones ignored, so a signal this
    // process ignores would stay ignored in the child.
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes_, &defaults);
    // posix_spawn looks at the mask and the default set only when these flags are given.
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_;
};

// The pipes are close-on-exec, but dup2 clears that flag on its copy: descriptors 1 and 2 survive
// the exec while the pipe ends they came from close.
class FileActions {
 public:
  FileActions(int out, int err) {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions_, out, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions_, err, STDERR_FILENO);
  }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// Reads what there is; false at the end of the stream (or an error).
bool ReadSome(int fd, std::string& into) {
  char buffer[4096];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    // An empty pipe ends the loop here rather than blocking in read, which would keep the caller
    // from looking at its deadline.
    if (count < 0 && errno == EAGAIN) return true;
    if (count <= 0) return false;
    // Output past the cap is still read, then dropped, so the pipe does not stay full. With 65000
    // bytes held and 4096 read, room is 536; after that it is 0.
    const size_t room = kMaxChildOutput - std::min(into.size(), kMaxChildOutput);
    into.append(buffer, std::min(room, static_cast<size_t>(count)));
  }
}

// Blocks until the child is gone, so the timeout paths send SIGKILL first. The result is the raw
// status, for WIFEXITED and its kin.
int Reap(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

}  // namespace

// `argv` must name a program: were it empty, args[0] would be the closing null pointer.
ChildRun RunBounded(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
  ChildRun run;
  std::array<int, 2> out{};
  std::array<int, 2> err{};
  if (::pipe2(out.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    run.error = std::strerror(errno);
    return run;
  }
  platform::FileDescriptor out_read(out[0]);
  platform::FileDescriptor out_write(out[1]);
  if (::pipe2(err.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    run.error = std::strerror(errno);
    return run;
  }
  platform::FileDescriptor err_read(err[0]);
  platform::FileDescriptor err_write(err[1]);

  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const SpawnAttributes attributes;
  const FileActions actions(out_write.Get(), err_write.Get());
  pid_t child = -1;
  // The error number is the return value here, not errno.
  const int failure =
      posix_spawnp(&child, args[0], actions.get(), attributes.get(), args.data(), environ);
  if (failure != 0) {
    run.error = std::strerror(failure);
    return run;
  }
  // Only the child keeps the writing ends: their end of file is its end.
  out_write = platform::FileDescriptor();
  err_write = platform::FileDescriptor();

  const Clock::time_point deadline = Clock::now() + limit;
  bool out_open = true;
  bool err_open = true;
  while (out_open || err_open) {
    // Rounded up: with 0.4 ms left poll waits 1 ms, where rounding down would give 0 and end the
    // wait early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    // poll skips a negative descriptor and leaves its revents 0. A stream that has ended must be
    // left out, or its hang-up would make each poll return at once.
    std::array<pollfd, 2> ready = {pollfd{out_open ? out_read.Get() : -1, POLLIN, 0},
                                   pollfd{err_open ? err_read.Get() : -1, POLLIN, 0}};
    if (::poll(ready.data(), ready.size(), static_cast<int>(left.count())) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Any event counts, not only POLLIN: the end of a stream may show as a hang-up alone, and the
    // read then finds the end.
    if (ready[0].revents != 0) out_open = ReadSome(out_read.Get(), run.out);
    if (ready[1].revents != 0) err_open = ReadSome(err_read.Get(), run.err);
  }
  if (out_open || err_open) {
    // Past the limit (or the pipes failed): the child may be stuck; it is not waited for longer.
    ::kill(child, SIGKILL);
    Reap(child);
    run.outcome = ChildRun::Outcome::kTimedOut;
    return run;
  }
  // Both streams ended, which nearly always is the exit; a child that closed them early and stays
  // is killed at the limit. Its pidfd says when it is done, without polling.
  const platform::FileDescriptor done(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
  while (done.IsOpen()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd ready{done.Get(), POLLIN, 0};
    // The time may have run out by now, and a negative timeout would wait forever. Zero still asks
    // once, so a child that has already exited is not taken for a late one.
    const int count = ::poll(&ready, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
    if (count < 0 && errno == EINTR) continue;
    if (count == 0) {
      ::kill(child, SIGKILL);
      Reap(child);
      run.outcome = ChildRun::Outcome::kTimedOut;
      return run;
    }
    break;
  }
  const int status = Reap(child);
  if (WIFEXITED(status)) {
    run.outcome = ChildRun::Outcome::kExited;
    run.exit_status = WEXITSTATUS(status);
  } else {
    // exit_status keeps its -1, since a signalled child has none.
    run.outcome = ChildRun::Outcome::kSignalled;
  }
  return run;
}
