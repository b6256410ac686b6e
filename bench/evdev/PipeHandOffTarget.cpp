/*
 * Times a frame's way through a pipe to a bare thread. Each Line owns a pipe, a stop eventfd and a
 * reader thread; its Send puts the sequence number into the REL_X value, and Loop takes it out
 * again and stamps the arrival at SYN_REPORT. Sender and reader share only the trace, and the
 * mutex and condition variable serve Drain alone.
 */
#include "evdev/PipeHandOffTarget.h"

#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "intelliDevice/intelliDevice.h"
#include "platform/Thread.h"
#include "support/MotionTag.h"

namespace bench {
namespace {

constexpr std::chrono::seconds kDrainWait{10};

}  // namespace

class PipeHandOffTarget::Line {
 public:
  explicit Line(Trace* trace) : trace_(trace) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("cannot make a pipe");
    read_fd_ = ends[0];
    write_fd_ = ends[1];
    stop_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = spawn_thread(Entry, kThreadName, intelliDevice::kReaderPriority, this);
    if (thread_ < 0 || stop_fd_ < 0) throw std::runtime_error("cannot start a pipe reader");
    // The thread stays suspended until this call, so Loop starts with all descriptors set.
    resume_thread(thread_);
  }
  ~Line() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(stop_fd_, &one, sizeof one);
    // Loop sees the eventfd become readable and returns. The descriptors may be closed only after
    // that, or it could poll a closed or reused number.
    wait_for_thread(thread_, nullptr);
    close(read_fd_);
    close(write_fd_);
    close(stop_fd_);
  }

  void Send(uint64 sequence, int64 due_nanos) {
    std::array<input_event, 3> frame{};
    frame[0].type = EV_REL;
    frame[0].code = REL_X;
    frame[0].value = static_cast<int32>(sequence % kSequencePeriod);
    frame[1].type = EV_REL;
    frame[1].code = REL_Y;
    frame[2].type = EV_SYN;
    frame[2].code = SYN_REPORT;
    // Comes before the write, or the arrival could be stamped first.
    trace_->StampDue(due_nanos);
    if (write(write_fd_, frame.data(), sizeof frame) != static_cast<ssize_t>(sizeof frame)) {
      throw std::runtime_error("a frame did not fit its pipe");
    }
  }

  bool Drain() {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, kDrainWait,
                             [this] { return trace_->ReceivedCount() >= trace_->SentCount(); });
  }

 private:
  static int32 Entry(void* line) {
    static_cast<Line*>(line)->Loop();
    return B_OK;
  }

  void Loop() {
    pollfd watched[] = {{stop_fd_, POLLIN, 0}, {read_fd_, POLLIN, 0}};
    std::array<input_event, 64> events{};
    // Kept across reads because 64 events hold 21 frames and one event more, so a full read can
    // end between REL_X and its SYN_REPORT.
    uint32 sequence = 0;
    for (;;) {
      // The stop descriptor is checked before the pipe is read, so a stop wins over frames still
      // waiting.
      if (poll(watched, 2, -1) < 0 || watched[0].revents != 0) return;
      const ssize_t got = read(read_fd_, events.data(), sizeof events);
      // The cast keeps the division signed: a failed read gives -1, which divides to 0 events,
      // where an unsigned division would give a huge count.
      for (ssize_t i = 0; i < got / static_cast<ssize_t>(sizeof(input_event)); ++i) {
        const input_event& event = events[i];
        if (event.type == EV_REL && event.code == REL_X) sequence = event.value;
        if (event.type != EV_SYN || event.code != SYN_REPORT) continue;
        trace_->StampReceived(sequence, MonotonicNanos());
        {
          std::lock_guard lock(mutex_);  // a drain between its check and its wait hears this
        }
        arrived_.notify_all();
      }
    }
  }

  Trace* const trace_;
  int read_fd_ = -1;
  int write_fd_ = -1;
  int stop_fd_ = -1;
  thread_id thread_ = -1;
  std::mutex mutex_;
  std::condition_variable arrived_;
};

PipeHandOffTarget::PipeHandOffTarget(int lines, size_t capacity) : LatencyTarget(lines, capacity) {
  for (auto& trace : traces_) lines_.push_back(std::make_unique<Line>(trace.get()));
  if (!WaitForTasksNamed(kThreadName, lines_.size(), kDrainWait)) {
    throw std::runtime_error("the pipe readers did not start");
  }
}

PipeHandOffTarget::~PipeHandOffTarget() {
  // Stops and joins the readers while the traces they stamp, which belong to the base class, still
  // exist.
  lines_.clear();
}

void PipeHandOffTarget::Send(int line, uint64 sequence, int64 due_nanos) {
  lines_[line]->Send(sequence, due_nanos);
}

bool PipeHandOffTarget::Drain() {
  bool drained = true;
  // Drain stands before the && so that each line is waited for even after another has failed. The
  // waits follow one another, so the limit of 10 seconds holds per line.
  for (auto& line : lines_) drained = line->Drain() && drained;
  return drained;
}

std::vector<TaskStats> PipeHandOffTarget::Consumers() const {
  return TasksNamed(kThreadName);
}

}  // namespace bench
