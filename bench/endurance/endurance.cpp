// Endurance: mice plugged and pulled at random while readers are busy, settings re-read while
// buttons run their actions, for a bounded time. Afterwards nothing may be left over: no reader
// thread, no intelliDevice, and (under AddressSanitizer) no leaked message; and no steady mouse may
// have lost a report or delivered one out of order. Exits 1 on any violation, 2 on bad arguments.
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>

#include "endurance/EnduranceObserver.h"
#include "endurance/Workload.h"
#include "intelliDevice/intelliDevice.h"
#include "platform/Thread.h"
#include "platform/control/Observer.h"
#include "platform/control/Threads.h"
#include "support/CommandLine.h"
#include "support/MotionTag.h"
#include "support/ProcessStats.h"

namespace {

using endurance::EnduranceObserver;
using endurance::Workload;

constexpr std::chrono::seconds kSettleLimit{30};

// The checks once the load has stopped, with the device still started.
void CheckWhileStarted(bench::BenchPlatform& platform, const Workload& workload,
                       const endurance::WorkloadOptions& options, EnduranceObserver& observer) {
  // The checks below compare final numbers, so the readers must first have worked off what was
  // queued; a report still on its way would look like a lost one.
  if (!platform.Bus().WaitAllHandled(kSettleLimit)) observer.Report("the readers did not settle");
  for (int mouse = 0; mouse < options.steady_mice; ++mouse) {
    const uint64 sent = workload.Counts().steady_reports[mouse];
    const uint64 delivered = observer.MotionsOf(mouse);
    // Tested for inequality because both directions matter: fewer events than reports means a
    // loss, more means that something was delivered twice.
    if (sent != delivered) {
      observer.Report(Workload::SteadyName(mouse) + ": " + std::to_string(sent) +
                      " reports sent, " + std::to_string(delivered) + " motion events");
    }
  }
  // The steady mice and the churn mice that were still plugged when the load stopped. With 3
  // steady mice and 2 of the churn mice left, both the device count and the number of live threads
  // must be 5.
  const size_t plugged = options.steady_mice + workload.PluggedChurnMice().size();
  if (intelliDevice::count != static_cast<int32>(plugged)) {
    observer.Report(std::to_string(plugged) + " mice plugged but intelliDevice::count is " +
                    std::to_string(intelliDevice::count));
  }
  // One reader thread is expected for each plugged mouse. A reader that outlived its mouse makes
  // the number too high, and one that ended early makes it too low.
  if (platform::CountLiveThreads() != plugged) {
    observer.Report(std::to_string(plugged) + " mice plugged but " +
                    std::to_string(platform::CountLiveThreads()) + " threads live");
  }
}

// Run calls this after Stop and again after the device's destruction, so the text in when tells at
// which of the two steps something was left.
void CheckNothingLeft(EnduranceObserver& observer, const char* when) {
  if (intelliDevice::count != 0) {
    observer.Report(std::string(when) + ": intelliDevice::count is " +
                    std::to_string(intelliDevice::count));
  }
  if (platform::CountLiveThreads() != 0) {
    observer.Report(std::string(when) + ": " + std::to_string(platform::CountLiveThreads()) +
                    " threads still live");
  }
}

// If Run throws, main prints a Summary that was never assigned: its numbers are all zero, and
// SteadyReports adds up an empty list to 0.
struct Summary {
  endurance::WorkloadCounts counts;
  uint64 messages = 0;
  uint64 SteadyReports() const {
    uint64 total = 0;
    for (uint64 sent : counts.steady_reports) total += sent;
    return total;
  }
};

// The order of the locals matters. The platform is built first and destroyed last, the device
// lives within its lifetime, and the workload has an inner block because it holds references to
// both. When something throws, unwinding keeps this order, so the load threads are joined before
// the device goes.
Summary Run(const endurance::WorkloadOptions& options, double seconds,
            EnduranceObserver& observer) {
  Summary summary;
  bench::BenchPlatform platform(bench::kIdentitySpeed);
  // Written before Start, so that the device has settings from the beginning.
  platform.WriteSettings("0\n1\n2\n13\nabc\n11\n");
  auto device = std::make_unique<IntelliMouseUSBInputDevice>();
  device->Start(nullptr, nullptr);
  {
    Workload workload(options, platform, *device, observer);
    workload.Start();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    // Called here rather than left to the destructor, because the next check reads the counts and
    // the list of plugged mice, which are valid only once the threads are joined.
    workload.Stop();
    CheckWhileStarted(platform, workload, options, observer);
    // Copied now, since the counts go away with the workload at the end of this block.
    summary.counts = workload.Counts();
  }
  device->Stop(nullptr, nullptr);
  CheckNothingLeft(observer, "after Stop");
  device.reset();
  CheckNothingLeft(observer, "after the device was destroyed");
  // Read only after the device is gone, so that messages delivered while it stopped are included.
  summary.messages = observer.Messages();
  return summary;
}

// The integer type behind uint64 can differ between platforms, while %llu needs exactly unsigned
// long long.
unsigned long long Wide(uint64 value) {
  return static_cast<unsigned long long>(value);
}

// Seconds are rounded to a whole number here, so 2.4 shows as 2, while PrintLine keeps one
// decimal.
void PrintTable(const endurance::WorkloadOptions& options, double seconds, const Summary& summary,
                const EnduranceObserver& observer) {
  std::printf("### Endurance\n\n");
  std::printf(
      "%.0f s, seed %llu: %d steady mice sending %d reports/ms each, %d mice plugged and pulled "
      "at random, settings rewritten and re-read every 2 ms.\n\n",
      seconds, Wide(options.seed), options.steady_mice, options.reports_per_millisecond,
      options.churn_mice);
  std::printf(
      "| plug/unplug cycles | other devices (roster resets) | settings re-reads | steady reports "
      "| churn reports | messages | violations |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|\n");
  std::printf("| %llu | %llu | %llu | %llu | %llu | %llu | %llu |\n\n", Wide(summary.counts.cycles),
              Wide(summary.counts.other_devices), Wide(summary.counts.settings_rereads),
              Wide(summary.SteadyReports()), Wide(summary.counts.churn_reports),
              Wide(summary.messages), Wide(observer.ViolationCount()));
}

void PrintLine(const endurance::WorkloadOptions& options, double seconds, const Summary& summary,
               const EnduranceObserver& observer) {
  std::printf(
      "endurance: %.1f s, seed %llu: %llu plug/unplug cycles, %llu other devices, %llu settings "
      "re-reads, %llu steady and %llu churn reports, %llu messages (%s)\n",
      seconds, Wide(options.seed), Wide(summary.counts.cycles), Wide(summary.counts.other_devices),
      Wide(summary.counts.settings_rereads), Wide(summary.SteadyReports()),
      Wide(summary.counts.churn_reports), Wide(summary.messages), observer.CountsByKind().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app(
      "Plugs and pulls mice at random with busy readers, settings re-reads and button "
      "actions, then checks that nothing was lost or left over.");
  double seconds = 5;
  endurance::WorkloadOptions options;
  // Drawn before the options are parsed, so that --seed replaces it. Both print forms show the
  // seed, with which the same random choices can be drawn again, though not the same timing of the
  // threads.
  options.seed = std::random_device()();
  bool table = false;
  app.add_option("--seconds", seconds, "how long the load runs")->check(CLI::Range(0.1, 3600.0));
  // With the limit on churn mice below, at most 32 + 64 = 96 mice are tagged, 0 to 95, which fits
  // the observer's 128 motion counters.
  app.add_option("--steady-mice", options.steady_mice, "mice plugged for the whole run")
      ->check(CLI::Range(1, 32));
  app.add_option("--churn-mice", options.churn_mice, "mice plugged and pulled at random")
      ->check(CLI::Range(1, 64));
  app.add_option("--rate", options.reports_per_millisecond,
                 "reports per millisecond of each steady mouse")
      ->check(CLI::Range(1, 64));
  app.add_option("--seed", options.seed, "seed of the random choices (default: a fresh one)");
  app.add_flag("--table", table, "print the summary as a Markdown table");
  if (const auto exit_code = bench::ParseCommandLine(app, argc, argv)) return *exit_code;

  // A sanitizer's runtime may start a helper thread of its own along with the first thread; one
  // thread started and joined first makes sure it is counted at the start too.
  std::thread([] {}).join();
  const size_t threads_at_start = bench::ReadTasks().size();
  // Declared outside Run because it has to outlive the device and its readers, and because its
  // violations are read after Run has ended.
  EnduranceObserver observer(options.steady_mice);
  platform::SetObserver(&observer);
  Summary summary;
  try {
    summary = Run(options, seconds, observer);
  } catch (const std::exception& error) {
    observer.Report(std::string("the run failed: ") + error.what());
  }
  // Run's locals are destroyed by now, whether it returned or threw, so the observer is detached
  // only after the device that feeds it is gone.
  platform::SetObserver(nullptr);
  const size_t threads_at_end = bench::ReadTasks().size();
  // The comparison covers all threads of the process, while CheckNothingLeft asks only for the
  // platform's own count.
  if (threads_at_end != threads_at_start) {
    observer.Report("the process had " + std::to_string(threads_at_start) +
                    " threads at the start and " + std::to_string(threads_at_end) + " at the end");
  }

  // Printed before the verdict, so a run with violations shows its numbers too.
  if (table) {
    PrintTable(options, seconds, summary, observer);
  } else {
    PrintLine(options, seconds, summary, observer);
  }
  if (observer.ViolationCount() == 0) return 0;
  std::fprintf(stderr, "endurance: %llu violations (seed %llu), the first:\n",
               Wide(observer.ViolationCount()), Wide(options.seed));
  // At most 20 texts are kept, so this list can be shorter than the total printed above it.
  for (const std::string& violation : observer.FirstViolations()) {
    std::fprintf(stderr, "  %s\n", violation.c_str());
  }
  return 1;
}
