// A steady beat for feeding the simulated bus: sleeps to absolute deadlines, so a late wake-up
// shortens the next wait instead of shifting every later report.
//
// Each beat has a due time, the deadline it was scheduled for. Latency is measured from it, never
// from when the feeder got round to the beat, so a feeder that falls behind shows up in the figures
// instead of hiding in them.
#pragma once

#include <chrono>

#include "platform/SupportDefs.h"

namespace bench {

class Pacer {
 public:
  // Also asks the kernel for the finest timer slack on the calling thread: the default of 50 µs
  // would blur a beat of 125 µs.
  explicit Pacer(std::chrono::nanoseconds period);
  // Sleeps to absolute CLOCK_MONOTONIC deadlines with `sleep_until`, which may come back late.
  using SleepUntil = void (*)(int64 deadline_nanos);
  Pacer(std::chrono::nanoseconds period, SleepUntil sleep_until);

  // Sleeps until the next beat; returns at once when it has already passed. False when the beat
  // was reached, or the caller woken for it, more than one whole period late (a beat behind).
  bool WaitForNextBeat();
  // The due time of the beat WaitForNextBeat last returned for, on CLOCK_MONOTONIC.
  int64 DueNanos() const { return next_nanos_; }
  // Beats that came while the caller was still busy with an earlier one.
  uint64 LateBeats() const { return late_beats_; }
  // Beats the caller reached more than one whole period after they were due: the offered rate was
  // not delivered for them.
  uint64 BeatsBehind() const { return beats_behind_; }
  // The worst delay from a beat's due time to the moment the caller was back from waiting for it
  // (or reached it, when it had passed already).
  int64 WorstLagNanos() const { return worst_lag_nanos_; }

 private:
  int64 period_nanos_;
  int64 next_nanos_;
  SleepUntil sleep_until_;
  uint64 late_beats_ = 0;
  uint64 beats_behind_ = 0;
  int64 worst_lag_nanos_ = 0;
};

}  // namespace bench
