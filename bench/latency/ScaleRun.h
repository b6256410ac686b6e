// The measured runs of the latency benchmark: a feeder that plays the bus on a CPU of its own,
// reports on every line at one beat, and what the receivers did, counted from each beat's due
// time, beside the same load handed to the baseline in alternating rounds.
#pragma once

#include <string>
#include <vector>

#include "latency/LatencyTargets.h"
#include "support/Percentiles.h"
#include "support/ProcessStats.h"

namespace bench {

// The share of beats the feeder may reach more than one period late before a run counts as not
// having delivered its load.
inline constexpr double kAllowedBehind = 0.001;

struct Totals {
  double seconds = 0;
  uint64 beats = 0;
  uint64 beats_behind = 0;
  int64 worst_lag_nanos = 0;
  int64 process_cpu = 0;
  int64 feeder_cpu = 0;
  TaskTotals consumers;
  TaskTotals helpers;
  uint64 late_beats = 0;
};

struct Outcome {
  LatencySummary latency;
  LatencySummary hand_off_latency;  // to the trace writer's queue, on the host's path
  uint64 sent = 0;
  uint64 received = 0;
  uint64 out_of_order = 0;
  uint64 unexpected = 0;
  bool drained = true;
  Totals totals;
  std::string policy;  // of the receiving threads

  uint64 Lost() const { return sent - received; }
  double CpuMillisPerThousand(int64 nanos) const {
    return sent > 0 ? static_cast<double>(nanos) / 1e6 * 1000.0 / static_cast<double>(sent) : 0;
  }
  // Reports handed to the bus per second of feeding, against the offered rate.
  double AchievedRate() const {
    return totals.seconds > 0 ? static_cast<double>(sent) / totals.seconds : 0;
  }
  bool Delivered() const {
    return static_cast<double>(totals.beats_behind) <=
           kAllowedBehind * static_cast<double>(totals.beats);
  }
  double PerReport(int64 count) const {
    return sent > 0 ? static_cast<double>(count) / static_cast<double>(sent) : 0;
  }
  double WakeupsPerReport() const { return PerReport(totals.consumers.wakeups); }
  // Every report arrived, once and in order, and nothing else did.
  bool Sound() const { return drained && Lost() == 0 && out_of_order == 0 && unexpected == 0; }
};

// Where the feeder runs apart from the threads under test: the first allowed CPU feeds, the others
// carry the readers (or hand-off threads). With a single CPU both share it.
struct Placement {
  std::vector<int> feeder;
  std::vector<int> tested;
  std::string note;
};
// `tested_count` CPUs for the threads under test, or 0 for all but the feeder's.
Placement PlaceFeeder(int tested_count);

Outcome Collect(const LatencyTarget& target, const Totals& totals, bool drained);

struct Pair {
  Outcome addon;
  Outcome baseline;
};

// `lines` mice at `rate` reports/s each for `seconds`, in `rounds` rounds alternating with as
// many hand-off threads; the add-on's messages go where `sink` says.
Pair RunScale(const Placement& placement, int lines, int rate, double seconds, int rounds,
              BusTarget::Sink sink);

}  // namespace bench
