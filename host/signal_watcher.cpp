#include "signal_watcher.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// The pipe lives as long as the process: a handler that runs late, on another thread, must never
// write into a descriptor that was closed and reused meanwhile.
struct SignalPipe {
  int read_end = -1;
  int write_end = -1;
};

const SignalPipe& Pipe() {
  static const SignalPipe pipe = [] {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
      std::perror("input_server: cannot create the signal pipe");
      std::abort();
    }
    return SignalPipe{ends[0], ends[1]};
  }();
  return pipe;
}

std::atomic<int> write_end{-1};

// Zero is no signal; the destructor sends it to end the loop.
constexpr unsigned char kStop = 0;

extern "C" void OnSignal(int signal) {
  const int saved_errno = errno;
  const int fd = write_end.load();
  if (fd >= 0) {
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);  // a full pipe has one pending
  }
  errno = saved_errno;
}

}  // namespace

SignalWatcher::SignalWatcher(std::vector<int> signals, Callback callback)
    : signals_(std::move(signals)), callback_(std::move(callback)) {
  const SignalPipe& pipe = Pipe();
  unsigned char stale;
  while (read(pipe.read_end, &stale, 1) == 1) {
  }
  write_end.store(pipe.write_end);

  struct sigaction action {};
  action.sa_handler = OnSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  previous_.resize(signals_.size());
  for (size_t i = 0; i < signals_.size(); ++i) sigaction(signals_[i], &action, &previous_[i]);

  thread_ = std::thread([this] { Loop(); });
}

SignalWatcher::~SignalWatcher() {
  for (size_t i = 0; i < signals_.size(); ++i) sigaction(signals_[i], &previous_[i], nullptr);
  write_end.store(-1);
  stopping_.store(true);
  // Wakes the loop; should the pipe be full, it wakes anyway and sees the flag once drained.
  const unsigned char stop = kStop;
  while (write(Pipe().write_end, &stop, 1) != 1 && errno == EINTR) {
  }
  thread_.join();
}

void SignalWatcher::Loop() {
  const int fd = Pipe().read_end;
  for (;;) {
    unsigned char byte;
    while (read(fd, &byte, 1) == 1) {
      if (byte == kStop) return;
      callback_(byte);
      {
        std::lock_guard lock(mutex_);
        ++handled_;
      }
      handled_changed_.notify_all();
    }
    if (stopping_.load()) return;
    pollfd readable{fd, POLLIN, 0};
    poll(&readable, 1, -1);
  }
}

bool SignalWatcher::WaitHandled(unsigned count, std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  return handled_changed_.wait_for(lock, limit, [&] { return handled_ >= count; });
}
