// Latency from a report's due time at the simulated bus to its message in the observer, alone
// and with many mice at the fastest polling rate, each beside a bare condition-variable hand-off
// measured in the same run.
//
// Latency counts from the beat's deadline, not from when the feeder sent the report: a feeder that
// is late makes its reports late, and the figures show it. A run whose feeder fell
// more than one beat behind on more than kAllowedBehind of its beats did not deliver the offered
// load; it is marked as failed and the program exits 1.
//
// On a shared machine the time to wake a thread swings with what the rest of the machine does, so
// the two are never measured apart: the latency run gives the baseline and the add-on alternate
// beats, and the scale runs alternate rounds. Reports are paced by absolute-deadline sleeps, all
// lines on the same beat as mice on one bus would be.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <sched.h>

#include "latency/LatencyRuns.h"
#include "latency/LatencyTargets.h"
#include "latency/ScaleRun.h"
#include "support/CommandLine.h"
#include "support/MotionTag.h"
#include "support/Pacer.h"
#include "support/ProcessStats.h"

namespace {

using bench::LatencyTarget;
using bench::Outcome;
using bench::Pair;
using bench::Ratio;

void PrintLatency(int rate, double seconds) {
  const uint64 reports = static_cast<uint64>(static_cast<double>(rate) * seconds + 0.5);
  bench::HandOffTarget baseline(1, reports);
  bench::BusTarget addon(1, reports);
  std::string placement;
  const Pair pair = bench::RunInterleaved(baseline, addon, rate, reports, &placement);
  bench::PrintLatency("Latency from the bus to the event", "One mouse", rate, seconds, pair,
                      placement);
}

const char* RunVerdict(const Outcome& outcome) {
  return outcome.Sound() && outcome.Delivered() ? "ok" : "**FAILED**";
}

void PrintScaleIntroduction(double seconds, int rounds) {
  std::printf(
      "%.1f s per run in %d alternating rounds. Figures in brackets are the baseline, a "
      "bare hand-off to as many threads. Latency is from each report's due time. A beat the "
      "feeder reached over one period late is counted behind and not sent, as a bus that missed "
      "a poll sends no backlog (sent in a burst, it would overflow the mice whatever the readers "
      "did). A run fails when more than %.1f %% of its beats were behind (the offered rate was "
      "not delivered) or a report was lost (each simulated mouse holds at most two "
      "reports for its reader, as a host with two transfers in flight; one that finds both "
      "taken is lost). Out of order counts the reports that came where another was due: after a "
      "loss, or out of turn; latencies stay paired with each report's own due time. CPU is per "
      "1000 reports: the whole "
      "process, the receiving threads alone (readers, or hand-off threads) and the feeder that "
      "plays the bus.\n\n",
      seconds, rounds, bench::kAllowedBehind * 100);
}

// Prints the scale table; false when some run did not deliver its load or lost a report.
bool PrintScale(const std::vector<int>& mice, int rate, double seconds, int rounds,
                const bench::Placement& placement) {
  std::printf("### Scale: every mouse sends %d reports/s (%s)\n\n", rate, placement.note.c_str());
  PrintScaleIntroduction(seconds, rounds);
  std::printf(
      "| mice | offered reports/s | achieved reports/s | beats behind | worst feeder lag µs "
      "| lost | out of order | median µs | p99 µs (goal < 125) | max µs "
      "| CPU ms, process | CPU ms, receivers | CPU ms, feeder | wake-ups per report "
      "| receivers | run |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---|\n");
  bool all_sound = true;
  for (int count : mice) {
    const Pair pair =
        bench::RunScale(placement, count, rate, seconds, rounds, bench::BusTarget::Sink::kStamp);
    const Outcome& a = pair.addon;
    const Outcome& b = pair.baseline;
    all_sound = all_sound && a.Sound() && a.Delivered();
    std::printf(
        "| %d | %d | %.0f (%.0f) | %llu (%llu) | %.0f (%.0f) | %llu (%llu) | %llu | %.1f (%.1f) "
        "| %.1f (%.1f) | %.0f (%.0f) | %.2f (%.2f) | %.2f (%.2f) | %.2f (%.2f) | %.2f (%.2f) "
        "| %s | %s |\n",
        count, count * rate, a.AchievedRate(), b.AchievedRate(),
        static_cast<unsigned long long>(a.totals.beats_behind),
        static_cast<unsigned long long>(b.totals.beats_behind),
        static_cast<double>(a.totals.worst_lag_nanos) / 1e3,
        static_cast<double>(b.totals.worst_lag_nanos) / 1e3,
        static_cast<unsigned long long>(a.Lost()), static_cast<unsigned long long>(b.Lost()),
        static_cast<unsigned long long>(a.out_of_order + a.unexpected), a.latency.median_us,
        b.latency.median_us, a.latency.p99_us, b.latency.p99_us, a.latency.max_us, b.latency.max_us,
        a.CpuMillisPerThousand(a.totals.process_cpu), b.CpuMillisPerThousand(b.totals.process_cpu),
        a.CpuMillisPerThousand(a.totals.consumers.cpu_nanos),
        b.CpuMillisPerThousand(b.totals.consumers.cpu_nanos),
        a.CpuMillisPerThousand(a.totals.feeder_cpu), b.CpuMillisPerThousand(b.totals.feeder_cpu),
        a.WakeupsPerReport(), b.WakeupsPerReport(), a.policy.c_str(), RunVerdict(a));
    std::fflush(stdout);
  }
  std::printf("\n");
  return all_sound;
}

// The same load through the host's own path: the trace observer hands each message to the trace
// writer, whose thread formats and writes it (to /dev/null, which takes writes as a pipe's reader
// would: at most PIPE_BUF bytes each); a report counts as received once the writer has written its
// line. The writer runs on the same CPUs as the readers.
bool PrintHostScale(const std::vector<int>& mice, int rate, double seconds, int rounds,
                    const bench::Placement& placement) {
  std::printf("### Scale through the host's trace writer: every mouse sends %d reports/s (%s)\n\n",
              rate, placement.note.c_str());
  PrintScaleIntroduction(seconds, rounds);
  std::printf(
      "Received here is when the trace writer has written the report's line; the p99 and maximum "
      "to the writer's queue are from the same reports, stamped as the reader hands each message "
      "to the host's observer, so that a delay shows on which side of the queue it was. The "
      "readers' CPU is set against the hand-off threads' (goal: at most 1.2 times); the writer's "
      "is apart.\n\n");
  std::printf(
      "| mice | offered reports/s | achieved reports/s | beats behind | lost | out of order "
      "| median µs | p99 µs (goal < 125) | max µs | to the queue: p99, max µs "
      "| CPU ms, process | CPU ms, readers "
      "| readers / hand-off (goal <= 1.2) | CPU ms, writer | writer waiting for a CPU, ms "
      "| writer wake-ups per report "
      "| reader wake-ups per report | run |\n");
  std::printf(
      "|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|"
      "\n");
  bool all_sound = true;
  for (int count : mice) {
    const Pair pair = bench::RunScale(placement, count, rate, seconds, rounds,
                                      bench::BusTarget::Sink::kHostTrace);
    const Outcome& a = pair.addon;
    const Outcome& b = pair.baseline;
    all_sound = all_sound && a.Sound() && a.Delivered();
    const double readers = a.CpuMillisPerThousand(a.totals.consumers.cpu_nanos);
    const double hand_off = b.CpuMillisPerThousand(b.totals.consumers.cpu_nanos);
    std::printf(
        "| %d | %d | %.0f (%.0f) | %llu (%llu) | %llu (%llu) | %llu | %.1f (%.1f) | %.1f (%.1f) "
        "| %.0f (%.0f) | %.1f, %.0f | %.2f (%.2f) | %.2f (%.2f) | %.2f | %.2f | %.2f | %.3f "
        "| %.2f (%.2f) "
        "| %s |\n",
        count, count * rate, a.AchievedRate(), b.AchievedRate(),
        static_cast<unsigned long long>(a.totals.beats_behind),
        static_cast<unsigned long long>(b.totals.beats_behind),
        static_cast<unsigned long long>(a.Lost()), static_cast<unsigned long long>(b.Lost()),
        static_cast<unsigned long long>(a.out_of_order + a.unexpected), a.latency.median_us,
        b.latency.median_us, a.latency.p99_us, b.latency.p99_us, a.latency.max_us, b.latency.max_us,
        a.hand_off_latency.p99_us, a.hand_off_latency.max_us,
        a.CpuMillisPerThousand(a.totals.process_cpu), b.CpuMillisPerThousand(b.totals.process_cpu),
        readers, hand_off, Ratio(readers, hand_off),
        a.CpuMillisPerThousand(a.totals.helpers.cpu_nanos),
        a.CpuMillisPerThousand(a.totals.helpers.wait_nanos), a.PerReport(a.totals.helpers.wakeups),
        a.WakeupsPerReport(), b.WakeupsPerReport(), RunVerdict(a));
    std::fflush(stdout);
  }
  std::printf("\n");
  return all_sound;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app("Measures the latency from the simulated bus to the event, and how it scales.");
  std::string section = "all";
  bool quick = false;
  std::optional<double> seconds;
  int rounds = 2;
  int cpus = 0;
  int latency_rate = 1000;
  int scale_rate = 8000;
  std::vector<int> mice = {1, 4, 16};
  app.add_option("--section", section,
                 "latency, scale (to the observer), host (through the host's trace writer) or all")
      ->check(CLI::IsMember({"latency", "scale", "host", "all"}));
  app.add_flag("--quick", quick, "one second per run instead of five");
  app.add_option("--seconds", seconds, "seconds per run")->check(CLI::PositiveNumber);
  app.add_option("--rounds", rounds, "alternating rounds per scale run")->check(CLI::Range(1, 100));
  app.add_option("--cpus", cpus,
                 "run the readers on only this many CPUs (the feeder gets one more of its own)")
      ->check(CLI::Range(1, 4096));
  app.add_option("--latency-rate", latency_rate, "reports/s of the latency run")
      ->check(CLI::Range(1, 100000));
  app.add_option("--scale-rate", scale_rate, "reports/s per mouse of the scale runs")
      ->check(CLI::Range(1, 100000));
  app.add_option("--mice", mice, "mouse counts of the scale runs")
      ->check(CLI::Range(1, bench::kMaxTaggedMice));
  if (const auto exit_code = bench::ParseCommandLine(app, argc, argv)) return *exit_code;

  const double run_seconds = seconds.value_or(quick ? 1.0 : 5.0);
  bool sound = true;
  try {
    if (section == "latency" || section == "all") PrintLatency(latency_rate, run_seconds);
    const bool scale = section == "scale" || section == "all";
    const bool host = section == "host" || section == "all";
    const bench::Placement placement =
        scale || host ? bench::PlaceFeeder(cpus) : bench::Placement{};
    if (scale) {
      sound = PrintScale(mice, scale_rate, run_seconds, rounds, placement) && sound;
    }
    if (host) {
      sound = PrintHostScale(mice, scale_rate, run_seconds, rounds, placement) && sound;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bus_latency: %s\n", error.what());
    return 1;
  }
  return sound ? 0 : 1;
}
