// The evdev backend: the latency from a frame written to a mouse's descriptor to its event, beside
// the bare hand-off of the other latency runs, what mice at rest cost, and how fast a removal
// ends a reader.
//
// The mice read pipes in place of kernel nodes (the mocked nodes' round trip would swamp the
// figure); everything from the reader's poll() on is the backend's own code. The rest section
// also watches this machine's real udev monitor, whose thread must not wake either.
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "evdev/EvdevTarget.h"
#include "evdev/PipeHandOffTarget.h"
#include "evdev/RemovalRun.h"
#include "latency/LatencyRuns.h"
#include "platform/usb/evdev/EvdevBackend.h"
#include "support/CommandLine.h"
#include "support/MotionTag.h"
#include "support/ProcessStats.h"

namespace {

// A watch that nobody listens to; this machine may have no mouse at all.
class IgnoringListener final : public platform::usb::BusListener {
 public:
  // The device is dropped on arrival, so none of this machine's own mice is kept for reading.
  void DeviceArrived(std::unique_ptr<platform::usb::BackendDevice>) override {}
  void DeviceLeft(const std::string&) override {}
  // Nothing is queued by this listener, so there is no delivery to wait for.
  bool WaitUntilDelivered(std::chrono::milliseconds) override { return true; }
};

// Has to match the start of the name that the backend gives its monitor thread; otherwise
// PrintRest() reports the monitor as not running.
constexpr const char* kMonitorThreadName = "input monitor";

void PrintLatency(int rate, double seconds) {
  // Adding 0.5 before the cast rounds to the nearest whole report: 3 reports/s for 0.5 s is 1.5,
  // which becomes 2, where a bare cast would give 1.
  const uint64 reports = static_cast<uint64>(static_cast<double>(rate) * seconds + 0.5);
  // One line on each side, with room to stamp as many reports as will be sent.
  bench::HandOffTarget baseline(1, reports);
  bench::EvdevTarget evdev(1, reports);
  std::string placement;
  const bench::Pair pair = bench::RunInterleaved(baseline, evdev, rate, reports, &placement);
  bench::PrintLatency("Latency from an evdev frame to the event",
                      "One mouse over a pipe, one frame (REL_X, REL_Y, SYN_REPORT) per report",
                      rate, seconds, pair, placement);
}

// The same against a bare reader of the same pipe, to show what the descriptor itself costs.
void PrintAgainstPipe(int rate, double seconds) {
  // Counted as in PrintLatency(), so that both tables come from runs of the same length and rate.
  const uint64 reports = static_cast<uint64>(static_cast<double>(rate) * seconds + 0.5);
  bench::PipeHandOffTarget baseline(1, reports);
  bench::EvdevTarget evdev(1, reports);
  std::string placement;
  const bench::Pair pair = bench::RunInterleaved(baseline, evdev, rate, reports, &placement);
  std::printf("Against a bare thread that polls the same kind of pipe and reads each frame:\n\n");
  // The plain "median" replaces the default row label, which states a goal for the ratio that is
  // meant for the bare hand-off.
  bench::PrintTable(pair, "bare poll and read", "median");
}

// What the threads for which `chosen` holds did between the two snapshots.
template <typename Choice>
bench::TaskTotals Between(const std::vector<bench::TaskStats>& before,
                          const std::vector<bench::TaskStats>& after, Choice chosen) {
  // Both snapshots go through the same test before they are compared, so threads outside the
  // choice add nothing to the totals.
  std::vector<bench::TaskStats> chosen_before, chosen_after;
  for (const auto& task : before) {
    if (chosen(task)) chosen_before.push_back(task);
  }
  for (const auto& task : after) {
    if (chosen(task)) chosen_after.push_back(task);
  }
  return bench::Difference(chosen_before, chosen_after);
}

bool Named(const bench::TaskStats& task, std::string_view prefix) {
  // A search that may start only at position 0 is a prefix test; it does not scan the rest of the
  // name.
  return task.name.rfind(prefix, 0) == 0;
}

// Compares two snapshots of the process's threads taken on either side of a sleep. The mice and
// the monitor are running before the first snapshot and are torn down after the second, so neither
// their start nor their end counts as cost at rest.
void PrintRest(int mice, double seconds) {
  // No report is sent to these mice, so room for one stamp per line is enough.
  bench::EvdevTarget evdev(mice, 1);
  platform::usb::EvdevBackend udev;
  IgnoringListener listener;
  const bool watching = udev.InitCheck() == B_OK;
  if (watching) udev.Watch(&listener);
  // A snapshot taken before the monitor's thread runs under its name would miss it. If the backend
  // is unusable or the thread does not show up within 5 s, the table has a dash for its wake-ups
  // and the text says that it is not running.
  const bool monitored =
      watching && bench::WaitForTasksNamed(kMonitorThreadName, 1, std::chrono::seconds(5));

  const std::vector<bench::TaskStats> before = bench::ReadTasks();
  // The process clock is read after the first snapshot and again before the second, which keeps
  // the work of taking the snapshots out of the process's CPU figure.
  const int64 process_start = bench::ProcessCpuNanos();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const int64 process_cpu = bench::ProcessCpuNanos() - process_start;
  const std::vector<bench::TaskStats> after = bench::ReadTasks();
  // Only now, so that the monitor's thread is still there to be found in the second snapshot.
  if (watching) udev.Unwatch(&listener);

  auto reader = [](const bench::TaskStats& task) { return Named(task, bench::kReaderThreadName); };
  auto monitor_thread = [](const bench::TaskStats& task) {
    return Named(task, kMonitorThreadName);
  };
  const bench::TaskTotals readers = Between(before, after, reader);
  const bench::TaskTotals monitor = Between(before, after, monitor_thread);
  // Every thread but those and this one: the USB kit's.
  const bench::TaskTotals others = Between(before, after, [&](const bench::TaskStats& task) {
    // On Linux the main thread's id equals the process id. This section runs on the main thread,
    // whose own sleep and snapshots would otherwise count as wake-ups of the kit.
    return !reader(task) && !monitor_thread(task) && task.tid != getpid();
  });
  // The first reader found speaks for all of them when the text names the scheduling policy and
  // priority.
  const std::vector<bench::TaskStats> reader_tasks = bench::TasksNamed(bench::kReaderThreadName);
  std::printf("### evdev mice at rest\n\n");
  // The string behind c_str() is a temporary that lives until this call has returned, so it must
  // not be moved into a pointer variable ahead of the call.
  std::printf(
      "%d mice over pipes, started and sent nothing for %.1f s (%zu reader threads: %s), each "
      "reader waiting in poll() on its pipe and its cancellation eventfd; beside them, the "
      "backend's udev monitor on this machine (%s). Wake-ups are voluntary context switches from "
      "/proc/self/task/*/status; CPU is each thread's schedstat and CLOCK_PROCESS_CPUTIME_ID.\n\n",
      mice, seconds, readers.threads,
      reader_tasks.empty()
          ? "none"
          : bench::DescribePolicy(reader_tasks.front().policy, reader_tasks.front().priority)
                .c_str(),
      monitored ? "its thread watched" : "NOT RUNNING: libudev's monitor could not start");
  std::printf("| over the window | figure | goal |\n|---|---:|---|\n");
  std::printf("| wake-ups of the reader threads | %lld | 0 |\n",
              static_cast<long long>(readers.wakeups));
  // Nanoseconds over 1e6 are milliseconds: 2,500,000 ns prints as 2.500.
  std::printf("| CPU of the reader threads, ms | %.3f | none measurable |\n",
              static_cast<double>(readers.cpu_nanos) / 1e6);
  std::printf("| wake-ups of the udev monitor thread | %s | 0 |\n",
              monitored ? std::to_string(monitor.wakeups).c_str() : "–");
  std::printf("| wake-ups of the other threads (the USB kit's) | %lld | 0 |\n",
              static_cast<long long>(others.wakeups));
  std::printf("| CPU of the process, ms | %.3f | none measurable |\n\n",
              static_cast<double>(process_cpu) / 1e6);
}

void PrintRemoval(int removals) {
  std::vector<int64> times = bench::TimeRemovals(removals);
  const bench::LatencySummary summary = bench::Summarize(std::move(times));
  std::printf("### Removal of an evdev mouse\n\n");
  std::printf(
      "%zu pipe mice plugged in one after the other, each pulled out (its pipe hung up and its "
      "removal reported to the kit, as the udev monitor does) while its reader waited in poll(); "
      "timed until the roster's callback had returned, with the reader ended and joined. udev's "
      "own delay before it reports a removal is not included.\n\n",
      summary.count);
  std::printf("| | ms | goal |\n|---|---:|---|\n");
  // The summary is in microseconds, so dividing by 1e3 gives milliseconds: 1,500 µs prints as
  // 1.500, to be held against the goal of 50.
  std::printf("| median | %.3f | < 50 |\n| slowest | %.3f | < 50 |\n\n", summary.median_us / 1e3,
              summary.max_us / 1e3);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("Measures the evdev backend over pipes: frame to event, and mice at rest.");
  std::string section = "all";
  bool quick = false;
  // Stays empty unless given, so that a value from the command line wins over --quick; without one
  // the latency runs take 1 s when quick and 5 s otherwise.
  std::optional<double> seconds;
  int rate = 1000;
  int mice = 16;
  app.add_option("--section", section, "latency, rest, removal or all")
      ->check(CLI::IsMember({"latency", "rest", "removal", "all"}));
  app.add_flag("--quick", quick, "short runs");
  app.add_option("--seconds", seconds, "seconds per run")->check(CLI::PositiveNumber);
  app.add_option("--rate", rate, "frames/s of the latency run")->check(CLI::Range(1, 100000));
  app.add_option("--mice", mice, "mice at rest")->check(CLI::Range(1, bench::kMaxTaggedMice));
  // A value here ends the program with that exit code before any section runs.
  if (const auto exit_code = bench::ParseCommandLine(app, argc, argv)) return *exit_code;
  const double run_seconds = seconds.value_or(quick ? 1.0 : 5.0);
  // Targets and runs throw when a thread, a pipe or a mouse fails them. The message goes to
  // stderr, apart from the Markdown on stdout, and the exit code becomes 1; sections already
  // printed stay.
  try {
    if (section == "latency" || section == "all") {
      PrintLatency(rate, run_seconds);
      PrintAgainstPipe(rate, run_seconds);
    }
    // The window at rest does not follow --seconds: it is 2 s when quick and 10 s otherwise.
    if (section == "rest" || section == "all") PrintRest(mice, quick ? 2.0 : 10.0);
    if (section == "removal" || section == "all") PrintRemoval(quick ? 10 : 50);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "evdev_bench: %s\n", error.what());
    return 1;
  }
  return 0;
}
