// What the feeder did on each beat, and which report each arrival stands for.
//
// Every beat of the schedule has a due time. A beat the feeder reaches in time sends one report
// per mouse, numbered in order. One it reaches more than a period late is not sent by itself: the
// report that goes next carries it, as a mouse that was not polled adds its motion into the next
// report. Such a beat is counted ("not sent") and its latency is that report's arrival from the
// beat's own due time, so that a late feeder shows in the tail instead of leaving it.
#pragma once

#include <cstddef>
#include <vector>

#include "host_path/Arrival.h"
#include "platform/SupportDefs.h"

namespace bench {

class BeatLog {
 public:
  BeatLog(int mice, int64 period_nanos, size_t capacity);

  // A report for every mouse, due at `due`, carrying the `carried` beats before it that were
  // not sent; returns its sequence number.
  uint64 AddSent(int64 due, uint32 carried);
  // Mouse `mouse`'s report `sequence` did not fit its node.
  void MarkLost(int mouse, uint64 sequence);

  uint64 Sent() const { return due_.size(); }
  uint64 NotSent() const { return not_sent_; }
  uint64 LostAtNodes() const { return lost_at_nodes_; }
  // Reports of every mouse that went into its node.
  uint64 Accepted() const;

  struct Pairing {
    std::vector<int64> latencies;  // from each beat's due time, sent or carried
    uint64 lost = 0;               // taken by a node, never seen at this end
    uint64 unexpected = 0;         // a tag no report waiting for it had
  };
  // Pairs what one end of the path saw with the reports taken by the nodes, in order per mouse: a
  // tag that comes where another was due stands for the next report with that tag, and the reports
  // passed over are lost.
  Pairing Pair(const Arrivals& arrivals) const;

 private:
  int64 period_;
  std::vector<int64> due_;
  std::vector<uint32> carried_;
  std::vector<std::vector<bool>> lost_;  // per mouse, per sequence
  uint64 not_sent_ = 0;
  uint64 lost_at_nodes_ = 0;
};

}  // namespace bench
