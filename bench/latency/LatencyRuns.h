// The run that alternates a target with its baseline beat by beat, and the table that shows the
// two side by side; the outcome of a run is ScaleRun.h's.
#pragma once

#include <string>

#include "latency/LatencyTargets.h"
#include "latency/ScaleRun.h"
#include "support/Percentiles.h"
#include "support/ProcessStats.h"

namespace bench {

// `reports` reports at `rate` to each of the two targets, on beats alternating between them, one
// line each, each stamped with its beat's due time. Both receiving threads share one CPU, so that
// they wake from the same state; where the threads ran goes to `placement`.
Pair RunInterleaved(LatencyTarget& baseline, LatencyTarget& addon, int rate, uint64 reports,
                    std::string* placement);

double Ratio(double value, double baseline);

// The Markdown section of an interleaved run: `title`, then what ran, then the table.
void PrintLatency(const char* title, const char* mouse, int rate, double seconds, const Pair& pair,
                  const std::string& placement);
// The table alone, the baseline's column named `baseline`, the median's row `median`.
void PrintTable(const Pair& pair, const char* baseline = "baseline: bare hand-off",
                const char* median = "median (goal: ratio < 1.2)");

}  // namespace bench
