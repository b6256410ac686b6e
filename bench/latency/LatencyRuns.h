// What the latency runs share: the outcome of feeding a target, the run that alternates a target
// with its baseline beat by beat, and the table that shows the two side by side.
#pragma once

#include <string>

#include "latency/LatencyTargets.h"
#include "support/Percentiles.h"
#include "support/ProcessStats.h"

namespace bench {

// The share of beats the feeder may reach more than one period late before a run counts as not
// having delivered its load.
constexpr double kAllowedBehind = 0.001;

struct Totals {
  double seconds = 0;
  uint64 beats = 0;
  uint64 beats_behind = 0;
  int64 worst_lag_nanos = 0;
  int64 process_cpu = 0;
  int64 feeder_cpu = 0;
  TaskTotals consumers;
  uint64 late_beats = 0;
};

struct Outcome {
  LatencySummary latency;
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
  // Reports handed to the bus per second of feeding, against `offered`.
  double AchievedRate() const {
    return totals.seconds > 0 ? static_cast<double>(sent) / totals.seconds : 0;
  }
  bool Delivered() const {
    return static_cast<double>(totals.beats_behind) <=
           kAllowedBehind * static_cast<double>(totals.beats);
  }
  double WakeupsPerReport() const {
    return sent > 0 ? static_cast<double>(totals.consumers.wakeups) / static_cast<double>(sent) : 0;
  }
};

Outcome Collect(const LatencyTarget& target, const Totals& totals, bool drained);

struct Pair {
  Outcome addon;
  Outcome baseline;
};

// `reports` reports at `rate` to each of the two targets, on beats alternating between them, one
// line each, each stamped with its beat's due time. Both receiving threads share one CPU, so that
// they wake from the same state; where the threads ran goes to `placement`.
Pair RunInterleaved(LatencyTarget& baseline, LatencyTarget& addon, int rate, uint64 reports,
                    std::string* placement);

double Ratio(double value, double baseline);
// Nothing lost, out of order or unexpected, and everything drained.
bool Sound(const Outcome& outcome);

// The Markdown section of an interleaved run: `title`, then what ran, then the table.
void PrintLatency(const char* title, const char* mouse, int rate, double seconds, const Pair& pair,
                  const std::string& placement);
// The table alone, the baseline's column named `baseline`, the median's row `median`.
void PrintTable(const Pair& pair, const char* baseline = "baseline: bare hand-off",
                const char* median = "median (goal: ratio < 1.2)");

}  // namespace bench
