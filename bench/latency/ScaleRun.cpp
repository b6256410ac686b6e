#include "latency/ScaleRun.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include <sched.h>

#include "support/FeederPriority.h"
#include "support/Pacer.h"

namespace bench {
namespace {

// One round: `beats` beats at `rate`, every line sending one report per beat, each stamped with its
// beat's due time. The feeder (this thread) runs on its own CPU while it feeds.
//
// A beat the feeder reaches more than a period late is counted behind and not sent: sent, it would
// come in a burst with the beats after it, and a mouse holding two reports would lose the third
// within microseconds whatever its reader did. A bus polls on its own clock, so a device that was
// not polled sends its next report, not a backlog. The bound on beats behind still fails a run
// whose feeder fell behind too often, and the achieved rate shows what was not offered.
void FeedRound(LatencyTarget& target, const Placement& placement, int rate, uint64 beats,
               uint64* sequence, Totals* totals, bool* drained) {
  const std::vector<TaskStats> before = target.Consumers();
  const std::vector<TaskStats> helpers_before = target.Helpers();
  const int64 process_start = ProcessCpuNanos();
  AllowThreadOn(0, placement.feeder);
  const int64 feeder_start = ThreadCpuNanos();

  int64 first_due, feeding_end;
  Pacer pacer(std::chrono::nanoseconds(1'000'000'000 / rate));
  {
    FeederPriority priority;
    first_due = pacer.DueNanos();
    for (uint64 beat = 0; beat < beats; ++beat) {
      if (!pacer.WaitForNextBeat()) continue;
      for (int line = 0; line < target.Lines(); ++line) {
        target.Send(line, *sequence, pacer.DueNanos());
      }
      ++*sequence;
    }
    feeding_end = MonotonicNanos();
  }
  const int64 feeder_cpu = ThreadCpuNanos() - feeder_start;
  // Threads started later inherit this one's CPUs.
  AllowThreadOn(0, placement.tested);
  *drained = target.Drain() && *drained;

  totals->seconds += static_cast<double>(feeding_end - first_due) / 1e9;
  totals->beats += beats;
  totals->beats_behind += pacer.BeatsBehind();
  totals->worst_lag_nanos = std::max(totals->worst_lag_nanos, pacer.WorstLagNanos());
  totals->feeder_cpu += feeder_cpu;
  totals->process_cpu += ProcessCpuNanos() - process_start;
  totals->consumers.Add(Difference(before, target.Consumers()));
  totals->helpers.Add(Difference(helpers_before, target.Helpers()));
  totals->late_beats += pacer.LateBeats();
}

}  // namespace

Placement PlaceFeeder(int tested_count) {
  const std::vector<int> allowed = AllowedCpus();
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

Outcome Collect(const LatencyTarget& target, const Totals& totals, bool drained) {
  Outcome outcome;
  std::vector<int64> latencies, hand_off_latencies;
  for (int line = 0; line < target.Lines(); ++line) {
    const Trace& trace = target.TraceOf(line);
    outcome.sent += trace.SentCount();
    outcome.received += trace.ReceivedCount();
    outcome.out_of_order += trace.OutOfOrder();
    trace.AppendLatencies(&latencies);
    trace.AppendHandOffLatencies(&hand_off_latencies);
  }
  outcome.unexpected = target.Unexpected();
  outcome.latency = Summarize(std::move(latencies));
  outcome.hand_off_latency = Summarize(std::move(hand_off_latencies));
  outcome.totals = totals;
  outcome.drained = drained;
  const std::vector<TaskStats> consumers = target.Consumers();
  outcome.policy = consumers.empty()
                       ? "none"
                       : DescribePolicy(consumers.front().policy, consumers.front().priority);
  return outcome;
}

Pair RunScale(const Placement& placement, int lines, int rate, double seconds, int rounds,
              BusTarget::Sink sink) {
  const uint64 beats_per_round =
      static_cast<uint64>(static_cast<double>(rate) * seconds / rounds + 0.5);
  const size_t capacity = static_cast<size_t>(beats_per_round * rounds);
  // The threads under test are started here, and inherit these CPUs.
  AllowThreadOn(0, placement.tested);
  HandOffTarget baseline(lines, capacity);
  BusTarget addon(lines, capacity, sink);

  Totals baseline_totals, addon_totals;
  uint64 baseline_sequence = 0, addon_sequence = 0;
  bool baseline_drained = true, addon_drained = true;
  for (int round = 0; round < rounds; ++round) {
    FeedRound(baseline, placement, rate, beats_per_round, &baseline_sequence, &baseline_totals,
              &baseline_drained);
    FeedRound(addon, placement, rate, beats_per_round, &addon_sequence, &addon_totals,
              &addon_drained);
  }
  return {Collect(addon, addon_totals, addon_drained),
          Collect(baseline, baseline_totals, baseline_drained)};
}

}  // namespace bench
