/*
 * Each deadline is the previous deadline plus the period, not the current time plus the period, so
 * one late beat does not push back those after it.
 */
#include "support/Pacer.h"

#include <cerrno>

#include <sys/prctl.h>
#include <time.h>

#include "support/ProcessStats.h"

namespace bench {
namespace {

void SleepWithTheClock(int64 deadline_nanos) {
  const timespec deadline{static_cast<time_t>(deadline_nanos / 1'000'000'000),
                          static_cast<long>(deadline_nanos % 1'000'000'000)};
  // The error comes back as the return value, not in errno. Since the deadline is absolute, a
  // sleep cut short by a signal resumes with the same argument.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

}  // namespace

Pacer::Pacer(std::chrono::nanoseconds period) : Pacer(period, SleepWithTheClock) {}

Pacer::Pacer(std::chrono::nanoseconds period, SleepUntil sleep_until)
    : period_nanos_(period.count()), next_nanos_(MonotonicNanos()), sleep_until_(sleep_until) {
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

bool Pacer::WaitForNextBeat() {
  next_nanos_ += period_nanos_;
  if (MonotonicNanos() >= next_nanos_) {
    ++late_beats_;
  } else {
    sleep_until_(next_nanos_);
  }
  // Taken once awake: a wake-up that came late is as late a beat as one reached late.
  const int64 lag = MonotonicNanos() - next_nanos_;
  if (lag > worst_lag_nanos_) worst_lag_nanos_ = lag;
  // With a period of 125 µs, a lag of exactly 125 µs still passes and 126 µs counts as behind.
  if (lag <= period_nanos_) return true;
  ++beats_behind_;
  return false;
}

}  // namespace bench
