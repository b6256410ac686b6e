// End to end, from a mouse's input frame to the frame written for the desktop: reports written
// into one pipe per mouse at a steady rate, read by the add-on's readers (through a pipe-backed
// USB bus), turned into motion messages and delivered as evdev frames into one output pipe, where
// a collector stamps them. Beside it, in alternating rounds, a bare forwarder: one thread per
// mouse reading the same report from the same kind of pipe and writing its frame.
//
// Latency counts from each report's due time (its beat on the feeder's schedule), so a late feeder
// shows as latency, never as a lighter load; the achieved rate is printed beside the offered one.
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "intelliDevice/intelliDevice.h"
#include "intelliDriver/IntelliMouseUSBInputDevice.h"
#include "platform/EventSink.h"
#include "platform/Thread.h"
#include "platform/control/Backends.h"
#include "platform/uinput/FrameDelivery.h"
#include "support/BenchPlatform.h"
#include "support/FeederPriority.h"
#include "support/MotionFrame.h"
#include "support/MotionTag.h"
#include "support/Percentiles.h"
#include "support/ProcessStats.h"
#include "uinput/FrameCollector.h"
#include "uinput/PipeBus.h"

namespace {

using namespace bench;
using namespace platform::uinput;

// Serves both to name the forwarder threads and to find them again for their CPU time, so the two
// uses must agree. At 13 characters it fits the 15 that Linux keeps of a thread's name.
constexpr const char* kForwarderName = "bench forward";

// One way from the report pipes to the collector's pipe.
class Path {
 public:
  virtual ~Path() = default;
  virtual int ReportWriter(int mouse) const = 0;
  // The threads that do the path's work, as the kernel sees them now.
  virtual std::vector<TaskStats> Workers() const = 0;
};

// The uinput sink with a pipe for its node.
class PipeSink final : public platform::EventSink {
 public:
  // Keeps a reference, so the delivery has to outlive the sink; AddonPath declares delivery_
  // before sink_ for that order.
  explicit PipeSink(FrameDelivery& delivery) : delivery_(delivery) {}
  void Deliver(const BMessage& message) override { delivery_.Deliver(message); }

 private:
  FrameDelivery& delivery_;
};

// Compile returns null on failure and leaves the reason in `error`, which becomes the exception's
// text.
std::unique_ptr<KeyboardLayout> UsLayout() {
  std::string error;
  LayoutNames names;
  names.layout = "us";
  auto layout = KeyboardLayout::Compile(names, error);
  if (!layout) throw std::runtime_error(error);
  return layout;
}

// The path under test: PipeBus feeds the add-on's device, whose messages go through sink_ and
// delivery_ to writer_ and so into the collector's pipe. The backend and the sink are registered
// for the whole process, so one such path can run at a time.
class AddonPath final : public Path {
 public:
  AddonPath(int mice, int output)
      : platform_(kIdentitySpeed, false),
        bus_(mice),
        writer_(output),
        delivery_(UsLayout(), writer_, {}),
        sink_(delivery_) {
    // Both are registered before the device is made, so that it finds the pipe mice and has
    // somewhere to send its messages from the start.
    platform::usb::SetBackend(&bus_);
    platform::SetEventSink(&sink_);
    device_ = std::make_unique<IntelliMouseUSBInputDevice>();
    device_->Start(nullptr, nullptr);
    // One reader per mouse must exist before the constructor returns: Round then moves its own
    // thread to the feeder's CPUs, which a reader started later would inherit, and takes the CPU
    // readings that the path's cost is counted from.
    if (!WaitForTasksNamed(kReaderThreadName, mice, std::chrono::seconds(5))) {
      throw std::runtime_error("the readers did not start");
    }
  }
  ~AddonPath() override {
    // The source goes first: the device is stopped and destroyed while the sink is still
    // registered, then the sink is withdrawn, and delivery_ finishes last, while its writer still
    // exists.
    device_->Stop(nullptr, nullptr);
    device_.reset();
    platform::SetEventSink(nullptr);
    delivery_.Finish();
  }
  int ReportWriter(int mouse) const override { return bus_.ReportWriter(mouse); }
  std::vector<TaskStats> Workers() const override { return TasksNamed(kReaderThreadName); }

 private:
  // Declaration order matters, as members are built from the top: delivery_ takes writer_, and
  // sink_ takes delivery_.
  BenchPlatform platform_;
  PipeBus bus_;
  DescriptorWriter writer_;
  FrameDelivery delivery_;
  PipeSink sink_;
  std::unique_ptr<IntelliMouseUSBInputDevice> device_;
};

// The baseline: for each mouse one thread, at the readers' priority, that turns a report straight
// into a frame. The threads share the output pipe and the stop eventfd but have a report pipe
// each.
class ForwarderPath final : public Path {
 public:
  ForwarderPath(int mice, int output) : output_(output), stop_fd_(eventfd(0, EFD_CLOEXEC)) {
    for (int i = 0; i < mice; ++i) {
      int fds[2];
      if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
      lines_.push_back(std::make_unique<Line>(Line{this, fds[0], fds[1], -1}));
    }
    // Threads start once every line is in place. Each holds a bare pointer to its Line, which
    // therefore must stay until the thread is joined.
    for (auto& line : lines_) {
      line->thread =
          spawn_thread(Entry, kForwarderName, intelliDevice::kReaderPriority, line.get());
      resume_thread(line->thread);
    }
    if (!WaitForTasksNamed(kForwarderName, mice, std::chrono::seconds(5))) {
      throw std::runtime_error("the forwarders did not start");
    }
  }
  ~ForwarderPath() override {
    // One write stops all the forwarders: none of them reads the eventfd, so it stays readable for
    // each one's poll.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(stop_fd_, &one, sizeof one);
    for (auto& line : lines_) {
      // Joined before its pipe is closed, so that the thread never polls or reads a closed
      // descriptor. The shared stop_fd_ is closed after the last join.
      wait_for_thread(line->thread, nullptr);
      close(line->read_end);
      close(line->write_end);
    }
    close(stop_fd_);
  }
  int ReportWriter(int mouse) const override { return lines_[mouse]->write_end; }
  std::vector<TaskStats> Workers() const override { return TasksNamed(kForwarderName); }

 private:
  struct Line {
    ForwarderPath* path;
    int read_end, write_end;
    thread_id thread;
  };

  static int32 Entry(void* data) {
    auto* line = static_cast<Line*>(data);
    pollfd fds[] = {{line->read_end, POLLIN, 0}, {line->path->stop_fd_, POLLIN, 0}};
    uint8 report[4];
    for (;;) {
      if (poll(fds, 2, -1) < 0) continue;
      // Stopping takes precedence over waiting reports, which are then left unread; Round
      // therefore waits for the collector before it destroys the path.
      if ((fds[1].revents & POLLIN) != 0) return B_OK;
      if (read(line->read_end, report, sizeof report) != sizeof report) continue;
      // The movement bytes are signed, so 0xFD means -3 and not 253.
      const auto frame =
          bench::MotionFrame(static_cast<int8>(report[1]), static_cast<int8>(report[2]));
      // The whole frame goes out in one write, because the forwarders share this pipe: writes of
      // up to PIPE_BUF bytes are not interleaved with one another.
      [[maybe_unused]] const ssize_t written =
          write(line->path->output_, frame.data(), sizeof frame);
    }
  }

  int output_;
  int stop_fd_;
  std::vector<std::unique_ptr<Line>> lines_;
};

// Sums for one path over all its rounds; times are in nanoseconds except feeding_seconds. The two
// flags start true, and a single bad round turns them false for good.
struct Totals {
  std::vector<int64> latencies;
  uint64 sent = 0, received = 0, out_of_order = 0, unexpected = 0, late_beats = 0;
  double feeding_seconds = 0;
  int64 worker_cpu = 0, process_cpu = 0;
  bool drained = true;
  bool feeder_real_time = true;
};

// Sleeps to an absolute time on the monotonic clock, so a sleep resumed after a signal still ends
// at the same moment and delays do not add up. clock_nanosleep returns its error instead of
// setting errno.
void SleepUntil(int64 nanos) {
  const timespec deadline{static_cast<time_t>(nanos / 1'000'000'000),
                          static_cast<long>(nanos % 1'000'000'000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

// Where the threads run: the feeder (which stands for the mice and the kernel) and the collector
// (the desktop reading the node) on CPUs of their own, the path's threads on the ones under test.
struct Placement {
  std::vector<int> feeder, collector, tested;  // all empty: wherever the kernel puts them
  std::string note = "threads where the kernel put them";
};

// Hands out the allowed CPUs in order. With 2 under test and CPUs 0 to 3 allowed, the feeder gets
// 0, the collector 1 and the path 2 and 3; with fewer than 4 it throws. Zero or less leaves the
// lists empty, and Round then pins nothing.
Placement Place(int tested_count) {
  const std::vector<int> allowed = AllowedCpus();
  Placement placement;
  if (tested_count <= 0) return placement;
  if (allowed.size() < static_cast<size_t>(tested_count) + 2) {
    throw std::runtime_error("needs " + std::to_string(tested_count + 2) + " CPUs, has " +
                             std::to_string(allowed.size()));
  }
  placement.feeder = {allowed[0]};
  placement.collector = {allowed[1]};
  placement.tested.assign(allowed.begin() + 2, allowed.begin() + 2 + tested_count);
  placement.note = "the path's threads on " + std::to_string(tested_count) +
                   " CPUs, the feeder and the collector on one CPU each besides";
  return placement;
}

// One round: `beats` beats at `rate`, one report to every mouse per beat.
template <typename PathType>
void Round(int mice, int rate, size_t beats, const Placement& placement, Totals& totals,
           std::string* policies) {
  // Threads take the CPUs of the thread that starts them.
  if (!placement.tested.empty()) AllowThreadOn(0, placement.collector);
  // Declared before the path and so destroyed after it: the path's threads are gone before the
  // output pipe they write to is closed. It has room for `beats` reports per mouse, and any beyond
  // that count as unexpected.
  FrameCollector collector(mice, beats);
  if (!placement.tested.empty()) AllowThreadOn(0, placement.tested);
  PathType path(mice, collector.FrameWriter());
  // Last, since this thread does the feeding itself; threads already started keep the CPUs they
  // inherited.
  if (!placement.tested.empty()) AllowThreadOn(0, placement.feeder);
  if (policies != nullptr && !path.Workers().empty()) {
    const TaskStats& reader = path.Workers().front();
    *policies = DescribePolicy(reader.policy, reader.priority);
  }
  std::vector<int64> due(beats);
  // At 8000 reports/s the period is 125,000 ns, so beat 3 is due 375,000 ns after the start. The
  // division drops any fraction of a nanosecond.
  const int64 period = 1'000'000'000 / rate;
  // Taken once the workers run and before the first report, so that starting them is not charged
  // to the path.
  const std::vector<TaskStats> before = path.Workers();
  const int64 process_start = ProcessCpuNanos();
  // One millisecond ahead, to leave time for raising the priority before the first beat is due.
  const int64 start = MonotonicNanos() + 1'000'000;
  FeederPriority priority;
  if (!priority.Raised()) totals.feeder_real_time = false;
  for (size_t beat = 0; beat < beats; ++beat) {
    // Counted from the start and not from the previous beat, so a late beat does not push back the
    // ones after it. A late beat is written at once, without sleeping, until the feeder has caught
    // up.
    due[beat] = start + static_cast<int64>(beat) * period;
    if (MonotonicNanos() < due[beat]) {
      SleepUntil(due[beat]);
    } else {
      ++totals.late_beats;
    }
    for (int mouse = 0; mouse < mice; ++mouse) {
      const std::vector<uint8> report = TaggedReport(mouse, beat);
      // Anything but the full 4 bytes would shift the report boundaries for the pipe's reader, so
      // the run ends here.
      if (write(path.ReportWriter(mouse), report.data(), report.size()) != 4) {
        throw std::runtime_error("a report could not be written");
      }
    }
  }
  // Stops before the drain, so the achieved rate tells how well the feeder kept its schedule and
  // not how fast the path emptied the pipes.
  totals.feeding_seconds += static_cast<double>(MonotonicNanos() - start) / 1e9;
  // The wait stands first in the condition, so it happens even when an earlier round has already
  // failed to drain. The CPU readings follow it, to include the work on the last reports.
  totals.drained = collector.WaitFor(beats) && totals.drained;
  totals.worker_cpu += Difference(before, path.Workers()).cpu_nanos;
  totals.process_cpu += ProcessCpuNanos() - process_start;
  totals.sent += beats * static_cast<size_t>(mice);
  for (int mouse = 0; mouse < mice; ++mouse) {
    const size_t received = collector.Received(mouse);
    totals.received += received;
    // Arrivals are matched to beats by position, which relies on each mouse's reports coming in
    // order with none missing. Beat 3, due at 375 µs and stamped at 395 µs, gives a latency of 20
    // µs.
    for (size_t report = 0; report < received; ++report) {
      totals.latencies.push_back(collector.ArrivalOf(mouse, report) - due[report]);
    }
  }
  totals.out_of_order += collector.OutOfOrder();
  totals.unexpected += collector.Unexpected();
}

// The lost count cannot go below zero, as the collector stamps no more than `beats` arrivals per
// mouse. CPU time is divided by the reports sent: 1.92 s over 384,000 reports is 5 µs each.
void PrintRow(const char* name, const Totals& t, int mice, int rate) {
  const LatencySummary latency = Summarize(t.latencies);
  const double achieved = t.feeding_seconds > 0 ? t.sent / t.feeding_seconds : 0;
  std::printf("| %s | %d | %.0f | %llu | %llu | %llu | %.1f | %.1f | %.1f | %.2f | %.2f |\n", name,
              mice * rate, achieved, static_cast<unsigned long long>(t.sent),
              static_cast<unsigned long long>(t.sent - t.received),
              static_cast<unsigned long long>(t.out_of_order + t.unexpected), latency.median_us,
              latency.p99_us, latency.max_us, t.sent ? t.worker_cpu / 1e3 / t.sent : 0.0,
              t.sent ? t.process_cpu / 1e3 / t.sent : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("End to end from input frames to the virtual pointer's frames, against a forwarder");
  int mice = 4, rate = 8000, cpus = 2, rounds = 6;
  double seconds = 12;
  app.add_option("--mice", mice, "Mice, each with its own pipe and reader");
  app.add_option("--rate", rate, "Reports per second per mouse");
  app.add_option("--cpus", cpus,
                 "CPUs for the path's threads; the feeder and the collector get one more each (0: "
                 "all threads wherever the kernel puts them)");
  app.add_option("--seconds", seconds, "Seconds of feeding per path, over all rounds");
  app.add_option("--rounds", rounds, "Alternating rounds");
  bool quick = false;
  app.add_flag("--quick", quick, "A short run, to see that it works");
  CLI11_PARSE(app, argc, argv);
  // Applied after parsing, so --quick overrides --seconds and --rounds even when they are given.
  if (quick) {
    seconds = 2;
    rounds = 2;
  }

  // The feeder sleeps with the finest timer slack: the default of 50 µs would blur a 125 µs beat.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  Placement placement;
  // Settled before any round runs, so that too few CPUs end the program with a message instead of
  // a half-printed report.
  try {
    placement = Place(cpus);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "uinput end to end: %s\n", error.what());
    return 1;
  }
  // The feeding time is shared among the rounds: by default 8000 * 12 / 6 = 16,000 beats, or 2 s,
  // for each path in each round.
  const size_t beats = static_cast<size_t>(rate * seconds / rounds);
  Totals addon, forwarder;
  std::string policies;
  for (int round = 0; round < rounds; ++round) {
    // The paths take turns within every round, so that changes in the machine's load fall on both
    // alike. The scheduling policy is read once, from the add-on's first round.
    Round<AddonPath>(mice, rate, beats, placement, addon, round == 0 ? &policies : nullptr);
    Round<ForwarderPath>(mice, rate, beats, placement, forwarder, nullptr);
  }

  std::printf("### End to end: input frame to the virtual pointer's frame\n\n");
  std::printf(
      "%d mice at %d reports/s each, %d alternating rounds of %.1f s per path, %s; pipes for "
      "the nodes. Latency from each report's due time to its frame "
      "read at the output pipe. CPU per report: the path's own threads (the readers with "
      "delivery, or the forwarders), and the whole process (with the feeder and the "
      "collector). Readers, forwarders and collector: %s; feeder: %s. Late beats: scrollwick "
      "%llu, forwarder %llu.%s\n\n",
      mice, rate, rounds, seconds / rounds, placement.note.c_str(), policies.c_str(),
      addon.feeder_real_time && forwarder.feeder_real_time ? "SCHED_FIFO priority 10 while feeding"
                                                           : "SCHED_OTHER",
      static_cast<unsigned long long>(addon.late_beats),
      static_cast<unsigned long long>(forwarder.late_beats),
      addon.drained && forwarder.drained ? "" : " NOT EVERYTHING ARRIVED.");
  // The eleven columns must stay in the order of PrintRow's fields.
  std::printf(
      "| path | offered reports/s | achieved reports/s | sent | lost | out of order | median µs "
      "| p99 µs (goal < 125) | max µs | CPU µs/report, path | CPU µs/report, process |\n"
      "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  PrintRow("scrollwick: reader, add-on, delivery", addon, mice, rate);
  PrintRow("bare forwarder", forwarder, mice, rate);
  // Both paths are sent the same number of reports, so the ratio of their total CPU times is also
  // the ratio per report: 1.92 s against 1.2 s gives 1.60. It is 0 when no forwarder time was
  // measured.
  const double ratio =
      forwarder.worker_cpu > 0 ? static_cast<double>(addon.worker_cpu) / forwarder.worker_cpu : 0;
  std::printf("\nCost per report against the forwarder (goal <= 2): **%.2f ×**\n\n", ratio);
  return 0;
}
