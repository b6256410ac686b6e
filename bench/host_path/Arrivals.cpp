/*
 * Records when each tagged motion reaches one end of the path, on a thread of its own. Loop waits
 * for input or the stop eventfd, reads a block, takes one time for all of it and hands it to the
 * subclass's Consume, which cuts it into frames or lines and calls Stamp for each motion. The
 * arrival lists belong to that thread until Stop has joined it, so they need no lock.
 */
#include "host_path/Arrivals.h"

#include <linux/input.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "intelliDevice/intelliDevice.h"
#include "platform/Thread.h"
#include "support/ProcessStats.h"

namespace bench {

ArrivalReader::ArrivalReader(int fd, int mice, size_t expected)
    : fd_(fd), tags_(mice), arrivals_(static_cast<size_t>(mice)) {
  // Stamp refuses to go past this capacity, so no list reallocates while motions are being timed.
  for (auto& arrivals : arrivals_) arrivals.reserve(expected);
  stop_fd_ = eventfd(0, EFD_CLOEXEC);
  if (stop_fd_ < 0) throw std::runtime_error("cannot make an eventfd");
}

// Left to the subclass's constructor because Loop calls the virtual Consume, which the base
// constructor could not yet dispatch.
void ArrivalReader::Start(const char* thread_name) {
  // At the readers' priority, so that the figures are the path's and not this thread's queue.
  thread_ = spawn_thread(Entry, thread_name, intelliDevice::kReaderPriority, this);
  if (thread_ < 0) throw std::runtime_error("cannot start a reader of the path's output");
  resume_thread(thread_);
}

ArrivalReader::~ArrivalReader() {
  Stop();
  close(stop_fd_);
}

// A second call returns at once, so the base destructor may repeat the subclass's. The subclass
// must stop first: its Consume is gone by the time the base destructor runs.
void ArrivalReader::Stop() {
  if (thread_ < 0) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(stop_fd_, &one, sizeof one);
  wait_for_thread(thread_, nullptr);
  thread_ = -1;
}

void ArrivalReader::StallOnce(std::chrono::milliseconds pause) {
  stall_nanos_.store(std::chrono::nanoseconds(pause).count());
}

int32 ArrivalReader::Entry(void* self) {
  static_cast<ArrivalReader*>(self)->Loop();
  return B_OK;
}

void ArrivalReader::Loop() {
  char bytes[8192];
  size_t held = 0;  // the unfinished end of the last read, carried to the front
  pollfd fds[] = {{fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
  for (;;) {
    if (poll(fds, 2, -1) < 0 && errno != EINTR) return;
    if ((fds[1].revents & POLLIN) != 0) return;
    if ((fds[0].revents & POLLIN) == 0) continue;
    // The exchange clears the request, so it stalls one read only. A pause of 1500 ms splits into
    // 1 s and 500,000,000 ns.
    if (const int64 stall = stall_nanos_.exchange(0); stall > 0) {
      const timespec pause{static_cast<time_t>(stall / 1'000'000'000),
                           static_cast<long>(stall % 1'000'000'000)};
      nanosleep(&pause, nullptr);
    }
    const ssize_t count = read(fd_, bytes + held, sizeof bytes - held);
    if (count <= 0) continue;
    const int64 now = MonotonicNanos();
    held += static_cast<size_t>(count);
    const size_t taken = Consume(bytes, held, now);
    held -= taken;
    std::memmove(bytes, bytes + taken, held);
    // With the buffer full, the next read would ask for zero bytes, get 0 and make no progress.
    if (held == sizeof bytes) held = 0;  // no line is that long: drop what cannot be one
  }
}

void ArrivalReader::Stamp(int32 x, int32 y, int64 now) {
  int mouse = 0;
  uint32 tag = 0;
  if (!tags_.Read(x, y, mouse, tag)) {
    unexpected_.fetch_add(1);
    return;
  }
  auto& arrivals = arrivals_[static_cast<size_t>(mouse)];
  if (arrivals.size() == arrivals.capacity()) {
    unexpected_.fetch_add(1);  // more than was ever sent
    return;
  }
  arrivals.push_back({tag, now});
  total_.fetch_add(1);
}

FrameReader::FrameReader(int fd, int mice, size_t expected) : ArrivalReader(fd, mice, expected) {
  Start("harness frames");
}

// x_ and y_ outlive the call, so a frame split between two reads is still joined. With 24-byte
// events, 60 bytes hold two: 48 are taken and 12 wait for the next read.
size_t FrameReader::Consume(const char* bytes, size_t size, int64 now) {
  const size_t whole = size / sizeof(input_event);
  for (size_t i = 0; i < whole; ++i) {
    input_event event;
    std::memcpy(&event, bytes + i * sizeof event, sizeof event);
    if (event.type == EV_REL && event.code == REL_X) x_ = event.value;
    if (event.type == EV_REL && event.code == REL_Y) y_ = event.value;
    if (event.type == EV_SYN && event.code == SYN_REPORT) {
      Stamp(x_, y_, now);
      // An axis the next frame leaves out must count as 0, not keep this value.
      x_ = y_ = 0;
    }
  }
  return whole * sizeof(input_event);
}

TraceLineReader::TraceLineReader(int fd, int mice, size_t expected)
    : ArrivalReader(fd, mice, expected) {
  Start("harness trace");
}

namespace {

// The number after " name=" in a line, or 0 when it has none.
int32 FieldOf(std::string_view line, std::string_view name) {
  const size_t at = line.find(name);
  if (at == std::string_view::npos) return 0;
  return static_cast<int32>(std::strtol(line.data() + at + name.size(), nullptr, 10));
}

}  // namespace

size_t TraceLineReader::Consume(const char* bytes, size_t size, int64 now) {
  const std::string_view text(bytes, size);
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string_view::npos;
       start = end + 1, end = text.find('\n', start)) {
    const std::string_view line = text.substr(start, end - start);
    if (line.rfind("event     _MMV ", 0) != 0) continue;
    // The message's y is the report's turned over.
    Stamp(FieldOf(line, " x="), -FieldOf(line, " y="), now);
  }
  // One past the last newline, or 0 without one, so an unfinished line is seen again from its
  // start.
  return start;
}

}  // namespace bench
