#include "uinput/FrameCollector.h"

#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "intelliDevice/intelliDevice.h"
#include "platform/Thread.h"
#include "support/MotionTag.h"
#include "support/ProcessStats.h"

namespace bench {

FrameCollector::FrameCollector(int mice, size_t reports_per_mouse)
    : arrivals_(mice, std::vector<int64>(reports_per_mouse)), counts_(mice) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
  read_end_ = fds[0];
  write_end_ = fds[1];
  fcntl(write_end_, F_SETPIPE_SZ, 1 << 20);
  stop_fd_ = eventfd(0, EFD_CLOEXEC);
  // At the readers' priority, so that the figures are the path's and not the collector's queue.
  thread_ = spawn_thread(Entry, "bench collector", intelliDevice::kReaderPriority, this);
  if (thread_ < 0 || stop_fd_ < 0) throw std::runtime_error("cannot start the collector");
  resume_thread(thread_);
}

FrameCollector::~FrameCollector() {
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(stop_fd_, &one, sizeof one);
  wait_for_thread(thread_, nullptr);
  close(read_end_);
  close(write_end_);
  close(stop_fd_);
}

bool FrameCollector::WaitFor(size_t count) const {
  const auto all_there = [&] {
    for (size_t mouse = 0; mouse < counts_.size(); ++mouse) {
      if (Received(static_cast<int>(mouse)) < count) return false;
    }
    return true;
  };
  std::unique_lock lock(mutex_);
  waiting_.store(true);
  const bool done = arrived_.wait_for(lock, std::chrono::seconds(5), all_there);
  waiting_.store(false);
  return done;
}

int32 FrameCollector::Entry(void* self) {
  static_cast<FrameCollector*>(self)->Loop();
  return B_OK;
}

void FrameCollector::Loop() {
  input_event events[256];
  size_t held = 0;  // events of an unfinished read carried to the next
  int32 x = 0, y = 0;
  pollfd fds[] = {{read_end_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if ((fds[1].revents & POLLIN) != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    auto* bytes = reinterpret_cast<char*>(events);
    const ssize_t count = read(read_end_, bytes + held, sizeof events - held);
    if (count <= 0) continue;
    const int64 now = MonotonicNanos();
    held += static_cast<size_t>(count);
    const size_t whole = held / sizeof(input_event);
    for (size_t i = 0; i < whole; ++i) {
      const input_event& event = events[i];
      if (event.type == EV_REL && event.code == REL_X) x = event.value;
      if (event.type == EV_REL && event.code == REL_Y) y = event.value;
      if (event.type == EV_SYN && event.code == SYN_REPORT) {
        Stamp(x, y, now);
        x = y = 0;
      }
    }
    held -= whole * sizeof(input_event);
    // Only a drain waits; while reports flow nobody does, and nothing is paid for it.
    if (waiting_.load()) {
      std::lock_guard lock(mutex_);
      arrived_.notify_all();
    }
    std::memmove(bytes, bytes + whole * sizeof(input_event), held);
  }
}

// REL_X carries the report's number and REL_Y its mouse, as the report had them.
void FrameCollector::Stamp(int32 x, int32 y, int64 now) {
  const int mouse = y - 1;
  if (mouse < 0 || mouse >= static_cast<int>(counts_.size()) || x < 1 ||
      x > static_cast<int32>(kSequencePeriod)) {
    unexpected_.fetch_add(1);
    return;
  }
  const size_t index = counts_[mouse].load(std::memory_order_relaxed);
  if (index >= arrivals_[mouse].size()) {
    unexpected_.fetch_add(1);
    return;
  }
  if (static_cast<uint32>(x - 1) != index % kSequencePeriod) out_of_order_.fetch_add(1);
  arrivals_[mouse][index] = now;
  // Sequentially consistent, as the flag a drain sets: either the drain sees this count or the
  // collector sees the drain waiting.
  counts_[mouse].store(index + 1);
}

}  // namespace bench
