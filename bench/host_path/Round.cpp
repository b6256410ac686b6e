#include "host_path/Round.h"

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>

#include "host_path/Arrivals.h"
#include "host_path/BeatLog.h"
#include "host_path/Paths.h"
#include "host_path/ReportTag.h"
#include "support/FeederPriority.h"
#include "support/MotionFrame.h"

namespace bench {
namespace {

void SleepUntil(int64 nanos) {
  const timespec deadline{static_cast<time_t>(nanos / 1'000'000'000),
                          static_cast<long>(nanos % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

void DiscardPending(int fd) {
  char bytes[4096];
  pollfd ready{fd, POLLIN, 0};
  while (poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) != 0 &&
         read(fd, bytes, sizeof bytes) > 0) {
  }
}

// The forced stall of the path: one real-time thread per CPU of the path's, above the readers,
// that keeps its CPU for the stall's length once it is let go, as a kernel thread or another
// process's real-time thread holds a CPU on a busy machine.
class Hogs {
 public:
  // `counted`: the hogs are named as threads of the path, whose CPU the figures count.
  Hogs(const std::vector<int>& cpus, std::chrono::milliseconds length, bool counted)
      : length_(length), name_(counted ? kCountedHogName : "harness hog") {
    for (int cpu : cpus) threads_.emplace_back([this, cpu] { Hold(cpu); });
  }
  ~Hogs() {
    {
      std::lock_guard lock(mutex_);
      released_ = ending_ = true;
      go_.notify_all();
    }
    for (std::thread& thread : threads_) thread.join();
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    go_.notify_all();
  }

 private:
  void Hold(int cpu) {
    pthread_setname_np(pthread_self(), name_);
    AllowThreadOn(0, {cpu});
    std::unique_lock lock(mutex_);
    go_.wait(lock, [this] { return released_; });
    if (ending_) return;
    lock.unlock();
    sched_param param{};
    param.sched_priority = FeederPriority::kFeederPriority - 1;  // above the readers' 5
    sched_setscheduler(0, SCHED_FIFO, &param);
    // The stall itself: this thread keeps the CPU, as whatever holds one on a busy machine does.
    const int64 end = MonotonicNanos() + std::chrono::nanoseconds(length_).count();
    while (MonotonicNanos() < end) {
    }
    param.sched_priority = 0;
    sched_setscheduler(0, SCHED_OTHER, &param);
    // Still there when the round takes its CPU figures, so that a counted hog is counted.
    lock.lock();
    go_.wait(lock, [this] { return ending_; });
  }

  const std::chrono::milliseconds length_;
  const char* const name_;
  std::mutex mutex_;
  std::condition_variable go_;
  bool released_ = false;
  bool ending_ = false;
  std::vector<std::thread> threads_;
};

std::unique_ptr<Path> MakePath(const RoundSetup& setup, const MouseNodes& nodes,
                               const OutputPipe& sink, const OutputPipe& trace) {
  const int trace_fd = setup.trace ? trace.write_end : -1;
  switch (setup.kind) {
    case PathKind::kProcess:
      return MakeProcessPath(nodes, sink.write_end, trace_fd);
    case PathKind::kHost:
      return MakeHostPath(nodes, sink.write_end, trace_fd);
    case PathKind::kForwarder:
      break;
  }
  return MakeForwarderPath(nodes, sink.write_end, trace_fd);
}

// Feeds the schedule: every beat due by the time the feeder is awake is there; the latest one
// goes, carrying the ones before it (BeatLog). The lag is taken after the wake-up.
void Feed(const RoundSetup& setup, const MouseNodes& nodes, BeatLog& log, Totals& totals,
          const std::function<void()>& halfway) {
  const int64 period = 1'000'000'000 / setup.rate;
  const int64 start = MonotonicNanos() + 2'000'000;
  const ReportTag tags(nodes.Count());
  FeederPriority priority;
  if (!priority.Raised()) totals.feeder_real_time = false;
  bool stalled = false;
  int64 last_sent = start;
  for (uint64 beat = 0; beat < setup.beats;) {
    SleepUntil(start + static_cast<int64>(beat) * period);
    const int64 now = MonotonicNanos();
    totals.worst_lag =
        std::max(totals.worst_lag, now - (start + static_cast<int64>(beat) * period));
    const uint64 latest =
        std::min<uint64>(setup.beats - 1, static_cast<uint64>((now - start) / period));
    const int64 due = start + static_cast<int64>(latest) * period;
    const uint64 sequence = log.AddSent(due, static_cast<uint32>(latest - beat));
    for (int mouse = 0; mouse < nodes.Count(); ++mouse) {
      if (!nodes.Offer(mouse, MotionFrame(tags.X(sequence), tags.Y(mouse, sequence)))) {
        log.MarkLost(mouse, sequence);
      }
    }
    last_sent = MonotonicNanos();
    beat = latest + 1;
    if (!stalled && beat >= setup.beats / 2) {
      stalled = true;
      halfway();
    }
  }
  // The last beat's report stands for a whole period, as every other one does.
  totals.feeding_seconds += static_cast<double>(last_sent - start + period) / 1e9;
}

// Until both readers have what the nodes took, or nothing more has come for a while: what a
// slow path lost never comes.
void Drain(const BeatLog& log, const ArrivalReader& frames, const ArrivalReader* lines) {
  const auto done = [&] {
    return frames.Total() >= log.Accepted() &&
           (lines == nullptr || lines->Total() >= log.Accepted());
  };
  uint64 seen = 0;
  int64 quiet_since = MonotonicNanos();
  const int64 give_up = quiet_since + 10'000'000'000;
  while (!done()) {
    const int64 now = MonotonicNanos();
    const uint64 total = frames.Total() + (lines ? lines->Total() : 0);
    if (total != seen) {
      seen = total;
      quiet_since = now;
    }
    if (now - quiet_since > 300'000'000 || now > give_up) return;
    SleepUntil(now + 1'000'000);
  }
}

}  // namespace

Placement Place(int tested) {
  const std::vector<int> allowed = AllowedCpus();
  Placement placement;
  if (tested <= 0) return placement;
  if (allowed.size() < static_cast<size_t>(tested) + 3) {
    throw std::runtime_error("needs " + std::to_string(tested + 3) + " CPUs, has " +
                             std::to_string(allowed.size()) + "; give fewer with --cpus");
  }
  placement.feeder = {allowed[0]};
  placement.sink_reader = {allowed[1]};
  placement.trace_reader = {allowed[2]};
  placement.tested.assign(allowed.begin() + 3, allowed.begin() + 3 + tested);
  placement.note = "the path's threads on " + std::to_string(tested) +
                   " CPUs, the feeder and each output's reader on one more CPU each";
  return placement;
}

void RunRound(const RoundSetup& setup, const Placement& placement, const MouseNodes& nodes,
              const OutputPipe& sink, const OutputPipe& trace, Totals& totals) {
  const int mice = nodes.Count();
  // Threads take the CPUs of the thread that starts them.
  if (!placement.sink_reader.empty()) AllowThreadOn(0, placement.sink_reader);
  FrameReader frames(sink.read_end, mice, setup.beats);
  if (!placement.trace_reader.empty()) AllowThreadOn(0, placement.trace_reader);
  std::optional<TraceLineReader> lines;
  if (setup.trace) lines.emplace(trace.read_end, mice, setup.beats);
  if (!placement.tested.empty()) AllowThreadOn(0, placement.tested);
  std::unique_ptr<Path> path = MakePath(setup, nodes, sink, trace);
  std::optional<Hogs> hogs;
  if (setup.stall.kind == StallKind::kPath || setup.stall.kind == StallKind::kPathCpu) {
    hogs.emplace(placement.tested.empty() ? AllowedCpus() : placement.tested, setup.stall.length,
                 setup.stall.kind == StallKind::kPathCpu);
  }
  if (!placement.feeder.empty()) AllowThreadOn(0, placement.feeder);

  const std::vector<TaskStats> before = path->Threads();
  if (totals.policy.empty() && !before.empty()) {
    // The readers' (or forwarders') scheduling: the path's real-time threads, if it has any.
    auto shown = std::find_if(before.begin(), before.end(),
                              [](const TaskStats& task) { return task.policy != SCHED_OTHER; });
    if (shown == before.end()) shown = before.begin();
    totals.policy = DescribePolicy(shown->policy, shown->priority);
  }
  BeatLog log(mice, 1'000'000'000 / setup.rate, setup.beats);
  Feed(setup, nodes, log, totals, [&] {
    switch (setup.stall.kind) {
      case StallKind::kNone:
        break;
      case StallKind::kPath:
      case StallKind::kPathCpu:
        hogs->Release();
        break;
      case StallKind::kFeeder:
        SleepUntil(MonotonicNanos() + std::chrono::nanoseconds(setup.stall.length).count());
        break;
      case StallKind::kSink:
        frames.StallOnce(setup.stall.length);
        break;
      case StallKind::kTrace:
        if (lines) lines->StallOnce(setup.stall.length);
        break;
    }
  });
  // What has not come by then was lost, and the pairing counts it so.
  Drain(log, frames, lines ? &*lines : nullptr);
  totals.path_cpu += Difference(before, path->Threads()).cpu_nanos;
  if (const std::string failure = path->Failure(); !failure.empty()) {
    throw std::runtime_error(failure);
  }
  hogs.reset();
  path.reset();
  frames.Stop();
  if (lines) lines->Stop();
  nodes.Discard();
  DiscardPending(sink.read_end);
  DiscardPending(trace.read_end);

  totals.beats += setup.beats;
  totals.sent_beats += log.Sent();
  totals.not_sent += log.NotSent();
  totals.accepted += log.Accepted();
  totals.lost_at_nodes += log.LostAtNodes();
  BeatLog::Pairing at_sink = log.Pair(frames.All());
  totals.sink_lost += at_sink.lost;
  totals.sink_unexpected += at_sink.unexpected + frames.Unexpected();
  totals.latencies.insert(totals.latencies.end(), at_sink.latencies.begin(),
                          at_sink.latencies.end());
  if (lines) {
    BeatLog::Pairing traced = log.Pair(lines->All());
    totals.trace_lost += traced.lost;
    totals.trace_unexpected += traced.unexpected + lines->Unexpected();
    totals.trace_latencies.insert(totals.trace_latencies.end(), traced.latencies.begin(),
                                  traced.latencies.end());
  }
}

}  // namespace bench
