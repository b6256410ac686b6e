// A steady beat for feeding the simulated bus: sleeps to absolute deadlines, so a late wake-up
// shortens the next wait instead of shifting every later report.
#pragma once

#include <chrono>

#include "platform/SupportDefs.h"

namespace bench {

class Pacer {
 public:
  // Also asks the kernel for the finest timer slack on the calling thread: the default of 50 µs
  // would blur a beat of 125 µs.
  explicit Pacer(std::chrono::nanoseconds period);

  // Sleeps until the next beat; returns at once when it has already passed.
  void WaitForNextBeat();
  // Beats that came while the caller was still busy with an earlier one.
  uint64 LateBeats() const { return late_beats_; }

 private:
  int64 period_nanos_;
  int64 next_nanos_;
  uint64 late_beats_ = 0;
};

}  // namespace bench
