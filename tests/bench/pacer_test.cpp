#include "support/Pacer.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "support/ProcessStats.h"

namespace {

using namespace std::chrono_literals;

// A feeder that wakes up late: the beats it reaches over a period late are behind (to be skipped,
// not sent in a burst), and it is back on its beat once it has caught up with the clock.
TEST(PacerTest, BeatsReachedOverAPeriodLateAreBehindUntilTheFeederCatchesUp) {
  constexpr auto kPeriod = 20ms;
  const int64 period = std::chrono::nanoseconds(kPeriod).count();
  bench::Pacer pacer(kPeriod);
  pacer.WaitForNextBeat();
  const int64 start = pacer.DueNanos();
  const uint64 behind_before = pacer.BeatsBehind();
  // 5.5 periods late: the next four beats are at least 1.5 periods overdue.
  std::this_thread::sleep_for(kPeriod * 11 / 2);
  for (int beat = 1; beat <= 4; ++beat) {
    EXPECT_FALSE(pacer.WaitForNextBeat()) << "beat " << beat;
    EXPECT_EQ(pacer.DueNanos(), start + beat * period);
  }
  EXPECT_EQ(pacer.BeatsBehind(), behind_before + 4);
  EXPECT_GE(pacer.WorstLagNanos(), period * 9 / 2);  // beat 1's

  // Caught up: within a few beats the pacer sleeps again, and a beat it slept for was not behind.
  bool on_beat = false;
  for (int beat = 0; beat < 10 && !on_beat; ++beat) {
    const uint64 behind = pacer.BeatsBehind();
    on_beat = pacer.WaitForNextBeat();
    EXPECT_EQ(pacer.BeatsBehind(), behind + (on_beat ? 0 : 1));
  }
  EXPECT_TRUE(on_beat);
  EXPECT_GE(bench::MonotonicNanos(), pacer.DueNanos());
}

// A sleep that comes back 300 ms after its deadline, as one does when something else holds the
// CPU at the moment the timer fires.
void OversleepBy300Ms(int64 deadline_nanos) {
  while (bench::MonotonicNanos() < deadline_nanos + 300'000'000) {
    std::this_thread::sleep_for(10ms);
  }
}

// A wake-up that comes late is a late beat too: the lag is taken once the pacer is awake, not
// only before it sleeps, so a feeder held up in its sleep shows in the worst lag and the beat is
// behind.
TEST(PacerTest, AWakeUpThatComesLateIsBehindAndShowsInTheWorstLag) {
  constexpr auto kPeriod = 100ms;
  bench::Pacer pacer(kPeriod, OversleepBy300Ms);
  EXPECT_FALSE(pacer.WaitForNextBeat());
  EXPECT_EQ(pacer.BeatsBehind(), 1u);
  EXPECT_EQ(pacer.LateBeats(), 0u);  // it was reached in time, and slept
  EXPECT_GE(pacer.WorstLagNanos(), 300'000'000);
}

}  // namespace
