// Latency from a report's due time at the simulated bus to its message in the observer, alone
// and with many mice at the fastest polling rate, each beside a bare condition-variable hand-off
// measured in the same run.
//
// Latency counts from the beat's deadline, not from when the feeder sent the report: a feeder that
// falls behind makes every later report late, and the figures show it. A run whose feeder fell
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
#include "support/CommandLine.h"
#include "support/MotionTag.h"
#include "support/Pacer.h"
#include "support/Percentiles.h"
#include "support/ProcessStats.h"

namespace {

using bench::kAllowedBehind;
using bench::LatencyTarget;
using bench::Outcome;
using bench::Pair;
using bench::Totals;

// Where the feeder runs apart from the threads under test: the first allowed CPU feeds, the others
// carry the readers (or hand-off threads). With a single CPU both share it.
struct Placement {
  std::vector<int> feeder;
  std::vector<int> tested;
  std::string note;
};

Placement PlaceFeeder(int tested_count) {
  const std::vector<int> allowed = bench::AllowedCpus();
  Placement placement;
  if (allowed.size() < 2) {
    placement.feeder = placement.tested = allowed;
    placement.note = "feeder and receivers on the one CPU allowed";
    return placement;
  }
  placement.feeder = {allowed.front()};
  const size_t wanted = tested_count > 0 ? static_cast<size_t>(tested_count) : allowed.size() - 1;
  if (allowed.size() < wanted + 1) {
    throw std::runtime_error("needs " + std::to_string(wanted + 1) + " CPUs, has " +
                             std::to_string(allowed.size()));
  }
  placement.tested.assign(allowed.begin() + 1, allowed.begin() + 1 + wanted);
  placement.note = "feeder on CPU " + std::to_string(placement.feeder.front()) + ", the rest on " +
                   std::to_string(placement.tested.size()) + " other CPUs";
  return placement;
}

// The feeder plays the bus, which is never late: while it feeds it runs real-time, above the
// readers, when the process may (as root), so that the rest of a busy machine cannot delay the
// offered load. Restored before any thread under test could inherit it.
class FeederPriority {
 public:
  FeederPriority() {
    sched_param param{};
    param.sched_priority = kFeederPriority;
    raised_ = sched_setscheduler(0, SCHED_FIFO, &param) == 0;
  }
  ~FeederPriority() {
    if (!raised_) return;
    sched_param param{};
    sched_setscheduler(0, SCHED_OTHER, &param);
  }
  FeederPriority(const FeederPriority&) = delete;
  FeederPriority& operator=(const FeederPriority&) = delete;

  static constexpr int kFeederPriority = 10;  // readers run at 5

 private:
  bool raised_;
};

// One round: `beats` beats at `rate`, every line sending one report per beat, each stamped with its
// beat's due time. The feeder (this thread) runs on its own CPU while it feeds.
void FeedRound(LatencyTarget& target, const Placement& placement, int rate, uint64 beats,
               uint64* sequence, Totals* totals, bool* drained) {
  const std::vector<bench::TaskStats> before = target.Consumers();
  const int64 process_start = bench::ProcessCpuNanos();
  bench::AllowThreadOn(0, placement.feeder);
  const int64 feeder_start = bench::ThreadCpuNanos();

  int64 first_due, feeding_end;
  bench::Pacer pacer(std::chrono::nanoseconds(1'000'000'000 / rate));
  {
    FeederPriority priority;
    first_due = pacer.DueNanos();
    for (uint64 beat = 0; beat < beats; ++beat) {
      pacer.WaitForNextBeat();
      for (int line = 0; line < target.Lines(); ++line) {
        target.Send(line, *sequence, pacer.DueNanos());
      }
      ++*sequence;
    }
    feeding_end = bench::MonotonicNanos();
  }
  const int64 feeder_cpu = bench::ThreadCpuNanos() - feeder_start;
  // Threads started later inherit this one's CPUs.
  bench::AllowThreadOn(0, placement.tested);
  *drained = target.Drain() && *drained;

  totals->seconds += static_cast<double>(feeding_end - first_due) / 1e9;
  totals->beats += beats;
  totals->beats_behind += pacer.BeatsBehind();
  totals->worst_lag_nanos = std::max(totals->worst_lag_nanos, pacer.WorstLagNanos());
  totals->feeder_cpu += feeder_cpu;
  totals->process_cpu += bench::ProcessCpuNanos() - process_start;
  totals->consumers.Add(bench::Difference(before, target.Consumers()));
  totals->late_beats += pacer.LateBeats();
}

Pair Run(const Placement& placement, int lines, int rate, double seconds, int rounds) {
  const uint64 beats_per_round =
      static_cast<uint64>(static_cast<double>(rate) * seconds / rounds + 0.5);
  const size_t capacity = static_cast<size_t>(beats_per_round * rounds);
  // The threads under test are started here, and inherit these CPUs.
  bench::AllowThreadOn(0, placement.tested);
  bench::HandOffTarget baseline(lines, capacity);
  bench::BusTarget addon(lines, capacity);

  Totals baseline_totals, addon_totals;
  uint64 baseline_sequence = 0, addon_sequence = 0;
  bool baseline_drained = true, addon_drained = true;
  for (int round = 0; round < rounds; ++round) {
    FeedRound(baseline, placement, rate, beats_per_round, &baseline_sequence, &baseline_totals,
              &baseline_drained);
    FeedRound(addon, placement, rate, beats_per_round, &addon_sequence, &addon_totals,
              &addon_drained);
  }
  return {bench::Collect(addon, addon_totals, addon_drained),
          bench::Collect(baseline, baseline_totals, baseline_drained)};
}

void PrintLatency(int rate, double seconds) {
  const uint64 reports = static_cast<uint64>(static_cast<double>(rate) * seconds + 0.5);
  bench::HandOffTarget baseline(1, reports);
  bench::BusTarget addon(1, reports);
  std::string placement;
  const Pair pair = bench::RunInterleaved(baseline, addon, rate, reports, &placement);
  bench::PrintLatency("Latency from the bus to the event", "One mouse", rate, seconds, pair,
                      placement);
}

// Prints the scale table; false when some run did not deliver its load or lost a report.
bool PrintScale(const std::vector<int>& mice, int rate, double seconds, int rounds,
                const Placement& placement) {
  std::printf("### Scale: every mouse sends %d reports/s (%s)\n\n", rate, placement.note.c_str());
  std::printf(
      "%.1f s per run in %d alternating rounds. Figures in brackets are the baseline, a "
      "bare hand-off to as many threads. Latency is from each report's due time. A run fails "
      "when the feeder reached more than %.1f %% of its beats over one period late (the offered "
      "rate was not delivered) or a report was lost (each simulated mouse holds at most two "
      "reports for its reader, as a host with two transfers in flight; one that finds both "
      "taken is lost). CPU is per 1000 reports: the whole "
      "process, the receiving threads alone (readers, or hand-off threads) and the feeder that "
      "plays the bus.\n\n",
      seconds, rounds, kAllowedBehind * 100);
  std::printf(
      "| mice | offered reports/s | achieved reports/s | beats behind | worst feeder lag µs "
      "| lost | out of order | median µs | p99 µs (goal < 125) | max µs "
      "| CPU ms, process | CPU ms, receivers | CPU ms, feeder | wake-ups per report "
      "| receivers | run |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|---|\n");
  bool all_sound = true;
  for (int count : mice) {
    const Pair pair = Run(placement, count, rate, seconds, rounds);
    const Outcome& a = pair.addon;
    const Outcome& b = pair.baseline;
    const bool sound = bench::Sound(a) && a.Delivered();
    all_sound = all_sound && sound;
    std::printf(
        "| %d | %d | %.0f (%.0f) | %llu (%llu) | %.0f (%.0f) | %llu | %llu | %.1f (%.1f) "
        "| %.1f (%.1f) | %.0f (%.0f) | %.2f (%.2f) | %.2f (%.2f) | %.2f (%.2f) | %.2f (%.2f) "
        "| %s | %s |\n",
        count, count * rate, a.AchievedRate(), b.AchievedRate(),
        static_cast<unsigned long long>(a.totals.beats_behind),
        static_cast<unsigned long long>(b.totals.beats_behind),
        static_cast<double>(a.totals.worst_lag_nanos) / 1e3,
        static_cast<double>(b.totals.worst_lag_nanos) / 1e3,
        static_cast<unsigned long long>(a.Lost()),
        static_cast<unsigned long long>(a.out_of_order + a.unexpected), a.latency.median_us,
        b.latency.median_us, a.latency.p99_us, b.latency.p99_us, a.latency.max_us, b.latency.max_us,
        a.CpuMillisPerThousand(a.totals.process_cpu), b.CpuMillisPerThousand(b.totals.process_cpu),
        a.CpuMillisPerThousand(a.totals.consumers.cpu_nanos),
        b.CpuMillisPerThousand(b.totals.consumers.cpu_nanos),
        a.CpuMillisPerThousand(a.totals.feeder_cpu), b.CpuMillisPerThousand(b.totals.feeder_cpu),
        a.WakeupsPerReport(), b.WakeupsPerReport(), a.policy.c_str(), sound ? "ok" : "**FAILED**");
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
  app.add_option("--section", section, "latency, scale or all")
      ->check(CLI::IsMember({"latency", "scale", "all"}));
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
    if (section == "scale" || section == "all") {
      sound = PrintScale(mice, scale_rate, run_seconds, rounds, PlaceFeeder(cpus));
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "bus_latency: %s\n", error.what());
    return 1;
  }
  return sound ? 0 : 1;
}
