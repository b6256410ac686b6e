/*
 * Keeps the due time of each report by sequence number, then turns arrivals, which carry only a
 * tag, back into reports and latencies. AddSent must come before MarkLost for the same report, and
 * Pair reads what both have left.
 */
#include "host_path/BeatLog.h"

#include "host_path/ReportTag.h"

namespace bench {

BeatLog::BeatLog(int mice, int64 period_nanos, size_t capacity)
    : period_(period_nanos), lost_(static_cast<size_t>(mice)) {
  due_.reserve(capacity);
  carried_.reserve(capacity);
  for (auto& lost : lost_) lost.reserve(capacity);
}

// The lists grow together, so one index, the sequence number, serves them all.
uint64 BeatLog::AddSent(int64 due, uint32 carried) {
  due_.push_back(due);
  carried_.push_back(carried);
  not_sent_ += carried;
  for (auto& lost : lost_) lost.push_back(false);
  return due_.size() - 1;
}

void BeatLog::MarkLost(int mouse, uint64 sequence) {
  lost_[static_cast<size_t>(mouse)][sequence] = true;
  ++lost_at_nodes_;
}

uint64 BeatLog::Accepted() const {
  return due_.size() * lost_.size() - lost_at_nodes_;
}

BeatLog::Pairing BeatLog::Pair(const Arrivals& arrivals) const {
  const ReportTag tags(static_cast<int>(lost_.size()));
  const uint64 period = tags.Period();
  Pairing pairing;
  for (size_t mouse = 0; mouse < lost_.size(); ++mouse) {
    std::vector<uint64> taken;  // the mouse's reports that its node took, in order
    for (uint64 sequence = 0; sequence < due_.size(); ++sequence) {
      if (!lost_[mouse][sequence]) taken.push_back(sequence);
    }
    size_t next = 0;
    for (const Arrival& arrival : arrivals[mouse]) {
      // Looks at most one tag period ahead. If reports 1, 2 and 3 are waiting and the tag is that
      // of 3, then 1 and 2 are lost and 4 is next.
      size_t match = next;
      while (match < taken.size() && match - next < period &&
             tags.TagOf(taken[match]) != arrival.tag) {
        ++match;
      }
      if (match == taken.size() || match - next == period) {
        // next stays put, so a stray tag uses up no report.
        ++pairing.unexpected;
        continue;
      }
      pairing.lost += match - next;
      const uint64 sequence = taken[match];
      pairing.latencies.push_back(arrival.nanos - due_[sequence]);
      // Due at 5000 with period 1000 and two beats carried, an arrival at 5300 gives 300, 1300 and
      // 2300.
      for (uint32 back = 1; back <= carried_[sequence]; ++back) {
        pairing.latencies.push_back(arrival.nanos - (due_[sequence] - back * period_));
      }
      next = match + 1;
    }
    pairing.lost += taken.size() - next;
  }
  return pairing;
}

}  // namespace bench
