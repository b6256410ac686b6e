#include "press_queue.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <sys/eventfd.h>
#include <unistd.h>

namespace {

int MakeEventFd() {
  const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) {
    // Only when the process is out of descriptors, before live mode has started anything.
    std::perror("input_server: cannot make the live service's eventfd");
    std::abort();
  }
  return fd;
}

}  // namespace

PressQueue::PressQueue() : fd_(MakeEventFd()) {}

PressQueue::~PressQueue() {
  close(fd_);
}

void PressQueue::Push(const ButtonTransition& press) {
  bool was_empty;
  {
    std::lock_guard lock(mutex_);
    if (count_ == kCapacity) {
      ++dropped_;
      return;
    }
    was_empty = count_ == 0;
    ring_[(first_ + count_) % kCapacity] = press;
    ++count_;
  }
  // A ring that held something has woken the service already, and it has yet to take it.
  if (was_empty) Signal();
}

void PressQueue::Wake() {
  Signal();
}

void PressQueue::Take(std::vector<ButtonTransition>& presses, uint64_t& dropped) {
  uint64_t ignored;
  [[maybe_unused]] const ssize_t read_count = read(fd_, &ignored, sizeof ignored);
  std::lock_guard lock(mutex_);
  for (; count_ > 0; --count_) {
    presses.push_back(ring_[first_]);
    first_ = (first_ + 1) % kCapacity;
  }
  dropped = dropped_;
  dropped_ = 0;
}

void PressQueue::Signal() {
  const uint64_t one = 1;
  // Only a counter at its limit refuses, and that one wakes the service anyway.
  while (write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}
