/*
 * Spawns a program with three pipes as its standard streams, writes its whole input at once and
 * then collects its output under a deadline. ReadUntil and Finish both loop over ReadSome, which
 * appends what arrives to the two text buffers and marks a stream that has ended with -1. Finish
 * then hands over to Reap, which waits for the exit within what is left of the same deadline and
 * kills the child if that runs out. The destructor kills and reaps a child that was never
 * finished.
 */
#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace host_testing {
namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as no limit at all.
int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<int64_t>(0, left.count()));
}

// Reads errno, so it has to follow the failed call directly.
void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const std::string& input,
                           const std::vector<std::string>& environment, InputEnd input_end) {
  int in_pipe[2], out_pipe[2], err_pipe[2];
  // Close-on-exec keeps the test's ends out of the child. A child that inherited the write end of
  // its own input would never see it end. The copies dup2 makes on 0, 1 and 2 do not carry the
  // flag.
  Check(pipe2(in_pipe, O_CLOEXEC) == 0 && pipe2(out_pipe, O_CLOEXEC) == 0 &&
            pipe2(err_pipe, O_CLOEXEC) == 0,
        "pipe2");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);

  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // The added entries first, and the test's own only where they do not name the same variable.
  std::vector<char*> envp;
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // Whole names are compared: an added A=1 replaces A=2 but leaves AB=2 alone.
    const std::string_view name(*entry, std::strcspn(*entry, "="));
    bool overridden = false;
    for (const std::string& added : environment) {
      overridden = overridden || std::string_view(added).substr(0, added.find('=')) == name;
    }
    if (!overridden) envp.push_back(*entry);
  }
  envp.push_back(nullptr);

  const int status = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copies of these ends. While the test held a write end open, reading
  // would never reach the end of the output.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  out_ = out_pipe[0];
  err_ = err_pipe[0];
  if (status != 0) {
    close(in_pipe[1]);
    // posix_spawn returns its error and need not set errno, which Check reads.
    errno = status;
    Check(false, "posix_spawn");
  }
  // Scripts are small: the whole input fits in the pipe, and the host reads it before writing. A
  // child that exits without reading it must not take the test down with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  size_t written = 0;
  while (written < input.size()) {
    const ssize_t count = write(in_pipe[1], input.data() + written, input.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) break;
    written += static_cast<size_t>(count);
  }
  in_ = in_pipe[1];
  if (input_end == InputEnd::kClose) CloseInput();
}

void ChildProcess::CloseInput() {
  if (in_ >= 0) close(in_);
  in_ = -1;
}

ChildProcess::~ChildProcess() {
  CloseInput();
  // The pid test matters: kill with -1 would signal every process the test may signal.
  if (!reaped_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
  if (err_ >= 0) close(err_);
}

void ChildProcess::CloseOutput() {
  if (out_ >= 0) close(out_);
  out_ = -1;
}

// A closed stream is -1, which poll passes over with revents 0. A timeout also returns true, so
// callers have to check the deadline themselves.
bool ChildProcess::ReadSome(Clock::time_point deadline) {
  pollfd streams[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
  if (out_ < 0 && err_ < 0) return false;
  const int ready = poll(streams, 2, MillisecondsUntil(deadline));
  if (ready <= 0) return true;
  int* fds[2] = {&out_, &err_};
  std::string* texts[2] = {&out_text_, &err_text_};
  for (int i = 0; i < 2; ++i) {
    if (*fds[i] < 0 || streams[i].revents == 0) continue;
    char buffer[4096];
    const ssize_t count = read(*fds[i], buffer, sizeof buffer);
    if (count > 0) {
      texts[i]->append(buffer, static_cast<size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      close(*fds[i]);
      *fds[i] = -1;
    }
  }
  return out_ >= 0 || err_ >= 0;
}

bool ChildProcess::ReadUntil(
    const std::function<bool(const std::string&, const std::string&)>& ready,
    std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  while (!ready(out_text_, err_text_)) {
    // Asks once more, since the last round may have brought the awaited text just before the
    // streams closed or the time ran out.
    if (Clock::now() >= deadline || !ReadSome(deadline)) return ready(out_text_, err_text_);
  }
  return true;
}

void ChildProcess::Signal(int signal) {
  kill(pid_, signal);
}

void ChildProcess::Reap(ChildResult& result, Clock::time_point deadline) {
  // waitpid has no timeout, but a pidfd becomes readable when the process exits, so poll can bound
  // the wait.
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (pidfd >= 0) {
    pollfd exited{pidfd, POLLIN, 0};
    if (poll(&exited, 1, MillisecondsUntil(deadline)) == 0) {
      kill(pid_, SIGKILL);
      result.killed_at_deadline = true;
    }
    close(pidfd);
  }
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  reaped_ = true;
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
}

ChildResult ChildProcess::Finish(std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  ChildResult result;
  while (Clock::now() < deadline && ReadSome(deadline)) {
  }
  // A child that closed both streams but runs on passes this check and is left to the deadline in
  // Reap.
  if (out_ >= 0 || err_ >= 0) {
    kill(pid_, SIGKILL);  // still writing at the deadline
    result.killed_at_deadline = true;
  }
  Reap(result, deadline);
  result.out = out_text_;
  result.err = err_text_;
  return result;
}

ChildResult RunChild(const std::vector<std::string>& arguments, const std::string& input,
                     const std::vector<std::string>& environment) {
  ChildProcess child(arguments, input, environment);
  return child.Finish(kChildLimit);
}

}  // namespace host_testing
