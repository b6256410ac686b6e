/*
 * Sorts its own copy of the samples and picks by nearest rank, so a percentile is one of the
 * samples and not an interpolation.
 */
#include "support/Percentiles.h"

#include <algorithm>
#include <cmath>

namespace bench {

double PercentileOfSorted(const std::vector<double>& sorted, double fraction) {
  if (sorted.empty()) return 0;
  // For 10 samples, 0.99 gives rank ceil(9.9) = 10, the largest; for 4, 0.5 gives rank 2, the
  // lower of the middle pair. The clamp keeps fraction 0 at rank 1.
  const double rank = std::ceil(fraction * static_cast<double>(sorted.size()));
  const size_t index =
      static_cast<size_t>(std::clamp(rank, 1.0, static_cast<double>(sorted.size())));
  return sorted[index - 1];
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return PercentileOfSorted(values, 0.5);
}

LatencySummary Summarize(std::vector<int64> nanos) {
  std::vector<double> micros;
  micros.reserve(nanos.size());
  for (int64 value : nanos) micros.push_back(static_cast<double>(value) / 1000.0);
  std::sort(micros.begin(), micros.end());
  LatencySummary summary;
  summary.count = micros.size();
  if (micros.empty()) return summary;
  summary.median_us = PercentileOfSorted(micros, 0.5);
  summary.p99_us = PercentileOfSorted(micros, 0.99);
  summary.max_us = micros.back();
  return summary;
}

}  // namespace bench
