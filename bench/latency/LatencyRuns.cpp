/*
 * Feeds two targets from one thread on alternate beats and prints their latencies side by side.
 * RunInterleaved() pins the threads, paces the sends, drains both targets and returns their
 * outcomes as a Pair, which the printing functions turn into Markdown. Because the beats
 * alternate, both targets are measured over the same stretch of time and under the same load.
 */
#include "latency/LatencyRuns.h"

#include <chrono>
#include <cstdio>
#include <vector>

#include "support/Pacer.h"

namespace bench {
namespace {

// Where the threads of the latency run ran: "feeder on CPU 0, receivers on CPU 1".
std::string PinForLatency(const std::vector<int>& cpus, const LatencyTarget& baseline,
                          const LatencyTarget& addon) {
  if (cpus.empty()) return "threads where the kernel put them";
  const int feeder = cpus.front();
  // With CPUs 2 and 3 allowed, the feeder gets 2 and the receivers 3; with a single CPU they all
  // share it.
  const int receivers = cpus.size() > 1 ? cpus[1] : cpus.front();
  bool pinned = AllowThreadOn(0, {feeder});
  for (const LatencyTarget* target : {&baseline, &addon}) {
    for (const TaskStats& task : target->Consumers()) {
      // The call stands left of the && so that the remaining threads are still pinned after one
      // has failed.
      pinned = AllowThreadOn(task.tid, {receivers}) && pinned;
    }
  }
  if (!pinned) return "threads where the kernel put them";
  return "feeder on CPU " + std::to_string(feeder) + ", reader and hand-off thread on CPU " +
         std::to_string(receivers);
}

}  // namespace

Pair RunInterleaved(LatencyTarget& baseline, LatencyTarget& addon, int rate, uint64 reports,
                    std::string* placement) {
  const std::vector<int> cpus = AllowedCpus();
  *placement = PinForLatency(cpus, baseline, addon);
  LatencyTarget* targets[] = {&baseline, &addon};
  uint64 sequences[] = {0, 0};
  // Beats come at twice the rate, since each target gets every second one: at 1000 reports/s a
  // beat lasts 500,000 ns and each target is sent a report every millisecond.
  Pacer pacer(std::chrono::nanoseconds(1'000'000'000 / (2 * rate)));
  for (uint64 beat = 0; beat < 2 * reports; ++beat) {
    pacer.WaitForNextBeat();
    // Even beats go to the baseline and odd ones to the add-on, each counting its own reports from
    // 0: beats 0 to 3 carry numbers 0, 0, 1, 1.
    targets[beat % 2]->Send(0, sequences[beat % 2]++, pacer.DueNanos());
  }
  // Both are drained before either is collected, and a time-out of the first does not skip the
  // second.
  const bool baseline_drained = baseline.Drain();
  const bool addon_drained = addon.Drain();
  // Threads started later inherit this one's CPUs.
  AllowThreadOn(0, cpus);
  // The add-on comes first in the pair, the reverse of the parameters.
  return {Collect(addon, {}, addon_drained), Collect(baseline, {}, baseline_drained)};
}

double Ratio(double value, double baseline) {
  // A baseline of zero gives a ratio of 0 instead of a division by zero.
  return baseline > 0 ? value / baseline : 0;
}

void PrintLatency(const char* title, const char* mouse, int rate, double seconds, const Pair& pair,
                  const std::string& placement) {
  const Outcome& a = pair.addon;
  const Outcome& b = pair.baseline;
  std::printf("### %s\n\n", title);
  std::printf(
      "%s, %d reports/s for %.1f s (%llu reports), on beats alternating with as "
      "many hand-offs; %s; reader thread: %s; hand-off thread: %s. %s\n\n",
      mouse, rate, seconds, static_cast<unsigned long long>(a.sent), placement.c_str(),
      a.policy.c_str(), b.policy.c_str(),
      a.Sound() ? "Every report arrived, in order." : "REPORTS LOST.");
  PrintTable(pair);
}

void PrintTable(const Pair& pair, const char* baseline, const char* median) {
  const Outcome& a = pair.addon;
  const Outcome& b = pair.baseline;
  std::printf("| | scrollwick µs | %s µs | ratio |\n|---|---:|---:|---:|\n", baseline);
  std::printf("| %s | %.1f | %.1f | %.2f |\n", median, a.latency.median_us, b.latency.median_us,
              Ratio(a.latency.median_us, b.latency.median_us));
  std::printf("| 99th percentile | %.1f | %.1f | %.2f |\n", a.latency.p99_us, b.latency.p99_us,
              Ratio(a.latency.p99_us, b.latency.p99_us));
  std::printf("| maximum | %.1f | %.1f | %.2f |\n\n", a.latency.max_us, b.latency.max_us,
              Ratio(a.latency.max_us, b.latency.max_us));
}

}  // namespace bench
