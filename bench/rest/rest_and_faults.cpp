// What plugged mice cost while they rest, and while every transfer fails: CPU time and wake-ups of
// the process and its threads over a window, and the time a failing mouse takes to be removed. Each
// figure stands beside the same measurement without the mice, or with mice that work.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "intelliDevice/intelliDevice.h"
#include "intelliDriver/IntelliMouseUSBInputDevice.h"
#include "platform/InputPreferences.h"
#include "platform/Thread.h"
#include "platform/control/Observer.h"
#include "platform/control/Preferences.h"
#include "support/BenchPlatform.h"
#include "support/CommandLine.h"
#include "support/Percentiles.h"
#include "support/ProcessStats.h"

namespace {

using bench::TaskStats;
using bench::TaskTotals;

// The reader's pause after a failed transfer sets how many failures a failing mouse takes a second.
constexpr std::chrono::milliseconds kFailurePause = intelliDevice::kFailurePause;
// Integer division, so a pause of 3 ms would give 333. It is an upper estimate, as the time of the
// transfer itself is not counted, and it needs a pause of 1 to 1000 ms to give a useful number.
constexpr int kFailuresPerSecond = static_cast<int>(1000 / kFailurePause.count());

// Takes ownership of the message and frees it on return, so messages do not pile up during a
// window.
class DroppingObserver final : public platform::Observer {
 public:
  status_t MessageEnqueued(std::unique_ptr<BMessage>) override { return B_OK; }
};

// Holds raw totals and derives the rates on request, so windows joined with Add are weighted by
// their length. 10 ms of CPU in 1 s plus 10 ms in 3 s gives 20 ms in 4 s, which is 0.5 % of a
// core, not the mean of the two percentages.
struct Window {
  double seconds = 0;
  int64 process_cpu = 0;
  TaskTotals readers;
  TaskTotals others;  // every thread but the readers and this one: the USB kit's

  void Add(const Window& other) {
    seconds += other.seconds;
    process_cpu += other.process_cpu;
    readers.Add(other.readers);
    others.Add(other.others);
  }

  double PercentOfCore() const { return Percent(process_cpu); }
  double ReadersPercentOfCore() const { return Percent(readers.cpu_nanos); }
  double ReaderWakeupsPerSecond() const {
    return seconds > 0 ? static_cast<double>(readers.wakeups) / seconds : 0;
  }
  // 2,000,000 ns over 100 wake-ups gives 20 µs. Without wake-ups the result is 0, which avoids a
  // division by zero for threads that slept throughout.
  double CpuPerWakeupMicros() const {
    return readers.wakeups > 0
               ? static_cast<double>(readers.cpu_nanos) / 1e3 / static_cast<double>(readers.wakeups)
               : 0;
  }

 private:
  // 50,000,000 ns in a 5 s window is 0.05 / 5 * 100 = 1 %. The base is one core, so threads
  // running in parallel can exceed 100 %.
  double Percent(int64 nanos) const {
    return seconds > 0 ? static_cast<double>(nanos) / 1e9 / seconds * 100.0 : 0;
  }
};

// IsReader finds the baseline threads by this prefix, so it must stay distinct from the names of
// the process's other threads.
constexpr const char* kPausingThreadName = "bench pause";

// The threads that stand for mice: the readers, or the baseline's pausing threads.
bool IsReader(const TaskStats& task) {
  // Both kinds land in Window::readers, which lets the same rate methods serve mice and baseline.
  // The two must therefore not run in the same window, or their figures would mix.
  return task.name.starts_with(bench::kReaderThreadName) ||
         task.name.starts_with(kPausingThreadName);
}

std::vector<TaskStats> Select(const std::vector<TaskStats>& tasks, bool readers) {
  std::vector<TaskStats> selected;
  for (const TaskStats& task : tasks) {
    // On Linux the main thread's tid equals the process id. It does the observing, so it is left
    // out of both groups, though its CPU time still counts in process_cpu.
    if (task.tid == getpid()) continue;
    if (IsReader(task) == readers) selected.push_back(task);
  }
  return selected;
}

// Sleeps through the window and reports what the rest of the process did meanwhile.
Window Observe(double seconds) {
  // The task lists are read outside the two clock readings, so the work of reading them is not
  // charged to process_cpu. The per-thread figures span a slightly longer time for the same
  // reason.
  const std::vector<TaskStats> before = bench::ReadTasks();
  const int64 cpu_start = bench::ProcessCpuNanos();
  const int64 wall_start = bench::MonotonicNanos();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  Window window;
  window.process_cpu = bench::ProcessCpuNanos() - cpu_start;
  // The measured time is used because sleep_for may sleep longer than asked, and the rates would
  // otherwise come out too high.
  window.seconds = static_cast<double>(bench::MonotonicNanos() - wall_start) / 1e9;
  const std::vector<TaskStats> after = bench::ReadTasks();
  // The same selection is applied to both snapshots, so readers are compared with readers and the
  // rest with the rest.
  window.readers = bench::Difference(Select(before, true), Select(after, true));
  window.others = bench::Difference(Select(before, false), Select(after, false));
  return window;
}

// One started device on a simulated bus, shared by both measurements. The observer is registered
// before the device is made, so messages have a receiver from the start.
class Rig {
 public:
  Rig() : platform_(platform::kDefaultMouseSpeed) {
    platform::SetObserver(&observer_);
    device_ = std::make_unique<IntelliMouseUSBInputDevice>();
    device_->Start(nullptr, nullptr);
  }
  ~Rig() {
    // The order matters: the device is stopped and destroyed first, and only then is the observer
    // withdrawn, while observer_ itself still exists.
    device_->Stop(nullptr, nullptr);
    device_.reset();
    platform::SetObserver(nullptr);
  }

  // The names returned, such as "resting-0" and "resting-1", are what Unplug needs later. Prefixes
  // keep the groups of mice apart.
  std::vector<std::string> Plug(const std::string& prefix, int count) {
    std::vector<std::string> names;
    for (int index = 0; index < count; ++index) {
      names.push_back(prefix + std::to_string(index));
      if (!Bus().Plug(platform::usb::WheelMouse(names.back()))) {
        throw std::runtime_error("plugging " + names.back() + " timed out");
      }
    }
    return names;
  }

  // How long each removal took, in milliseconds.
  std::vector<double> Unplug(const std::vector<std::string>& names) {
    std::vector<double> millis;
    for (const std::string& name : names) {
      // Mice are removed one at a time, so each figure covers a single removal and not the wait
      // for the others.
      const int64 start = bench::MonotonicNanos();
      if (!Bus().Unplug(name)) throw std::runtime_error("unplugging " + name + " failed");
      millis.push_back(static_cast<double>(bench::MonotonicNanos() - start) / 1e6);
    }
    return millis;
  }

  platform::usb::SimulatedBus& Bus() { return platform_.Bus(); }

 private:
  bench::BenchPlatform platform_;
  DroppingObserver observer_;
  std::unique_ptr<IntelliMouseUSBInputDevice> device_;
};

// The baseline for failing mice: threads at the readers' priority that do nothing but the reader's
// pause after a failure, a timed wait on a condition variable, over and over.
class PausingThreads {
 public:
  explicit PausingThreads(int count) {
    for (int index = 0; index < count; ++index) {
      // `this` is handed to the thread, so the object must stay in place until the destructor has
      // waited for it; copying is deleted for that reason.
      const thread_id thread =
          spawn_thread(Entry, kThreadName, intelliDevice::kReaderPriority, this);
      if (thread < 0) throw std::runtime_error("cannot start a pausing thread");
      threads_.push_back(thread);
      // spawn_thread leaves the new thread suspended; it runs Entry only once resumed.
      resume_thread(thread);
    }
    // Waits until all the threads can be seen by name, so that a window opened after construction
    // covers the full count from its beginning.
    if (!bench::WaitForTasksNamed(kThreadName, threads_.size(), std::chrono::seconds(5))) {
      throw std::runtime_error("the pausing threads did not start");
    }
  }
  ~PausingThreads() {
    {
      // Setting the flag under the mutex means a thread cannot check it, miss the notification and
      // then sleep out another full pause.
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    stopped_.notify_all();
    // The threads use mutex_, stopped_ and stop_, so they must have ended before these members are
    // destroyed.
    for (thread_id thread : threads_) wait_for_thread(thread, nullptr);
  }
  PausingThreads(const PausingThreads&) = delete;
  PausingThreads& operator=(const PausingThreads&) = delete;

  static constexpr const char* kThreadName = kPausingThreadName;

 private:
  static int32 Entry(void* data) {
    auto* self = static_cast<PausingThreads*>(data);
    std::unique_lock lock(self->mutex_);
    // wait_for gives up the mutex while it waits, so the threads can share one and still pause at
    // the same time. A timeout leaves stop_ false and the loop pauses again; a stop ends the wait
    // early.
    while (!self->stop_)
      self->stopped_.wait_for(lock, kFailurePause, [self] { return self->stop_; });
    return B_OK;
  }

  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stop_ = false;
  std::vector<thread_id> threads_;
};

// Only meaningful while mice are plugged, as it describes the first reader thread it finds and
// takes it for the others.
std::string Policy() {
  const std::vector<TaskStats> readers = bench::TasksNamed(bench::kReaderThreadName);
  if (readers.empty()) return "no reader";
  return bench::DescribePolicy(readers.front().policy, readers.front().priority);
}

void PrintRest(Rig& rig, int mice, double seconds) {
  // The baseline is observed before plugging, so it has no readers and no after-effects of this
  // function's mice.
  const Window empty = Observe(seconds);
  const std::vector<std::string> names = rig.Plug("resting-", mice);
  // Lets the readers finish the work that plugging caused, so that it does not count as activity
  // at rest.
  if (!rig.Bus().WaitAllHandled()) throw std::runtime_error("the readers did not settle");
  const std::string policy = Policy();
  const Window resting = Observe(seconds);
  // Leaves the bus without these mice, so their readers are not counted in the windows PrintFaults
  // observes next.
  rig.Unplug(names);

  std::printf("### At rest\n\n");
  std::printf(
      "%d mice plugged, started and sending nothing for %.1f s (readers: %s), beside the "
      "same window with the device started and no mouse. Wake-ups are voluntary context "
      "switches from /proc/self/task/*/status; CPU is CLOCK_PROCESS_CPUTIME_ID and each "
      "thread's schedstat.\n\n",
      mice, resting.seconds, policy.c_str());
  std::printf("| over the window | %d resting mice | baseline: no mouse | goal |\n", mice);
  std::printf("|---|---:|---:|---|\n");
  std::printf("| CPU of the process, ms | %.3f | %.3f | none measurable |\n",
              static_cast<double>(resting.process_cpu) / 1e6,
              static_cast<double>(empty.process_cpu) / 1e6);
  std::printf("| CPU of the reader threads, ms | %.3f | – | none measurable |\n",
              static_cast<double>(resting.readers.cpu_nanos) / 1e6);
  std::printf("| wake-ups of the reader threads | %lld | – | 0 |\n",
              static_cast<long long>(resting.readers.wakeups));
  std::printf("| wake-ups of the other threads (the USB kit's) | %lld | %lld | 0 |\n\n",
              static_cast<long long>(resting.others.wakeups),
              static_cast<long long>(empty.others.wakeups));
}

void PrintFaults(Rig& rig, int mice, double seconds, int rounds) {
  // The three are measured in turn, round after round, so that a busy spell of the machine falls
  // on all of them.
  const double round_seconds = seconds / rounds;
  // Enough failures to outlast the window: the round plus 2 s of slack, doubled. With 5 s in 5
  // rounds and a rate of 100 a second this queues (1 + 2) * 100 * 2 = 600 per mouse, while a 1 s
  // window uses about 100.
  const int failures = static_cast<int>((round_seconds + 2.0) * kFailuresPerSecond) * 2;
  // All three start at zero and collect one window per round, so the printed rates cover the total
  // time of the rounds.
  Window calm, pausing, faulty;
  std::vector<double> working_removals, failing_removals;
  for (int round = 0; round < rounds; ++round) {
    const std::vector<std::string> working = rig.Plug("working-", mice);
    calm.Add(Observe(round_seconds));
    // Removing working mice supplies the baseline for the removal times of failing ones.
    for (double millis : rig.Unplug(working)) working_removals.push_back(millis);

    {
      // The inner scope ends these threads before the failing mice are plugged; otherwise IsReader
      // would count them among the failing mice's readers.
      PausingThreads threads(mice);
      const Window window = Observe(round_seconds);
      // The working mice are gone by now, so exactly `mice` threads must match. A missing thread
      // or a leftover reader would distort the baseline, so either one stops the run.
      if (window.readers.threads != static_cast<size_t>(mice)) {
        throw std::runtime_error("the pausing threads were not all seen");
      }
      pausing.Add(window);
    }

    const std::vector<std::string> failing = rig.Plug("failing-", mice);
    // Failures are queued only after the whole group is plugged, so no mouse starts failing while
    // others are still being added.
    for (const std::string& name : failing) rig.Bus().QueueFailures(name, failures, false);
    faulty.Add(Observe(round_seconds));
    // The surplus of queued failures means the mice are still failing when they are unplugged,
    // which is the case the removal time is meant to show.
    for (double millis : rig.Unplug(failing)) failing_removals.push_back(millis);
  }

  // PercentileOfSorted needs ascending order, and back() is then the slowest removal. Neither list
  // is empty, as there is at least one mouse and one round; the defaults give 4 * 5 = 20 removals
  // in each.
  std::vector<double> sorted_failing = failing_removals;
  std::sort(sorted_failing.begin(), sorted_failing.end());
  std::vector<double> sorted_working = working_removals;
  std::sort(sorted_working.begin(), sorted_working.end());

  std::printf("### Failing transfers\n\n");
  std::printf(
      "%d mice whose every transfer fails, for %.1f s in %d rounds. Baselines, measured in "
      "turn with it in every round: as many bare threads at the readers' priority doing only "
      "the reader's pause after a failure (a %lld ms timed wait on a condition variable) in a "
      "loop, and %d plugged mice at rest. Removal is timed from the unplug until the "
      "roster's DeviceRemoved has returned, with the reader ended (%zu removals each).\n\n",
      mice, faulty.seconds, rounds, static_cast<long long>(kFailurePause.count()), mice,
      sorted_failing.size());
  std::printf(
      "| | %d failing mice | baseline: %d pausing threads | baseline: %d resting mice "
      "| goal |\n",
      mice, mice, mice);
  std::printf("|---|---:|---:|---:|---|\n");
  std::printf("| CPU of the process, %% of one core | %.3f | %.3f | %.3f | < 1 %% |\n",
              faulty.PercentOfCore(), pausing.PercentOfCore(), calm.PercentOfCore());
  std::printf("| CPU of the readers (pausing threads), %% of one core | %.3f | %.3f | %.3f | |\n",
              faulty.ReadersPercentOfCore(), pausing.ReadersPercentOfCore(),
              calm.ReadersPercentOfCore());
  std::printf("| wake-ups per second, all readers (pausing threads) | %.0f | %.0f | %.0f | |\n",
              faulty.ReaderWakeupsPerSecond(), pausing.ReaderWakeupsPerSecond(),
              calm.ReaderWakeupsPerSecond());
  std::printf("| CPU per reader wake-up, µs | %.1f | %.1f | – | |\n", faulty.CpuPerWakeupMicros(),
              pausing.CpuPerWakeupMicros());
  std::printf("| removal, median ms | %.3f | – | %.3f | < 50 ms |\n",
              bench::PercentileOfSorted(sorted_failing, 0.5),
              bench::PercentileOfSorted(sorted_working, 0.5));
  std::printf("| removal, slowest ms | %.3f | – | %.3f | < 50 ms |\n\n", sorted_failing.back(),
              sorted_working.back());
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("Measures the cost of resting mice and of mice whose transfers fail.");
  bool quick = false;
  // Left empty unless given on the command line, so an explicit window length takes precedence
  // over the one --quick would choose.
  std::optional<double> rest_seconds;
  std::optional<double> fault_seconds;
  int resting_mice = 16;
  int failing_mice = 4;
  int rounds = 5;
  app.add_flag("--quick", quick, "2 s windows instead of 10 s and 5 s");
  app.add_option("--rest-seconds", rest_seconds, "window at rest")->check(CLI::PositiveNumber);
  app.add_option("--fault-seconds", fault_seconds, "window with failing transfers")
      ->check(CLI::PositiveNumber);
  app.add_option("--resting-mice", resting_mice, "mice at rest")->check(CLI::Range(1, 1000));
  app.add_option("--failing-mice", failing_mice, "mice that fail")->check(CLI::Range(1, 1000));
  // The lower bound of 1 matters: the window is divided by this number, and the slowest removal is
  // read from lists that only a round fills.
  app.add_option("--rounds", rounds, "rounds of the failing-transfer window")
      ->check(CLI::Range(1, 100));
  if (const auto exit_code = bench::ParseCommandLine(app, argc, argv)) return *exit_code;

  try {
    // Both measurements share the rig, and PrintRest goes first, printing its table before the
    // faults are measured. If PrintFaults then throws, the first table is already out and the exit
    // code is still 1.
    Rig rig;
    PrintRest(rig, resting_mice, rest_seconds.value_or(quick ? 2.0 : 10.0));
    PrintFaults(rig, failing_mice, fault_seconds.value_or(quick ? 2.0 : 5.0), rounds);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "rest_and_faults: %s\n", error.what());
    return 1;
  }
  return 0;
}
