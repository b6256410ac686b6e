// Medians and tails of a set of latency samples.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/SupportDefs.h"

namespace bench {

struct LatencySummary {
  size_t count = 0;
  double median_us = 0;
  double p99_us = 0;
  double max_us = 0;
};

// Nearest-rank percentiles of samples in nanoseconds; all zero for no samples.
LatencySummary Summarize(std::vector<int64> nanos);

// The nearest-rank percentile `fraction` (0.5 for the median) of sorted samples.
double PercentileOfSorted(const std::vector<double>& sorted, double fraction);
double Median(std::vector<double> values);

}  // namespace bench
