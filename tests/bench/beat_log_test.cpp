#include "host_path/BeatLog.h"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using bench::Arrival;
using bench::Arrivals;
using bench::BeatLog;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

constexpr int64 kPeriod = 1000;

// A report's tag as the feeder writes it: 1 + its sequence number mod 127.
uint32 TagOf(uint64 sequence) {
  return static_cast<uint32>(1 + sequence % 127);
}

// Beats not sent are counted, and their latency runs from their own due time to the arrival of
// the report that carried them: a late feeder shows in the tail.
TEST(BeatLogTest, ABeatNotSentIsLateFromItsOwnDueTime) {
  BeatLog log(1, kPeriod, 8);
  log.AddSent(10'000, 0);
  log.AddSent(14'000, 3);  // due at 11'000, 12'000 and 13'000, carried by this one
  const BeatLog::Pairing pairing = log.Pair(Arrivals{{{TagOf(0), 10'050}, {TagOf(1), 14'050}}});
  EXPECT_EQ(log.NotSent(), 3u);
  EXPECT_EQ(pairing.lost, 0u);
  EXPECT_THAT(pairing.latencies, UnorderedElementsAre(50, 50, 1050, 2050, 3050));
}

// A report lost after its node (a full sink) is counted, and the ones after it keep their own
// due times; a report its node never took is neither waited for nor counted twice.
TEST(BeatLogTest, LossesAreCountedWhereTheyHappenAndLaterReportsKeepTheirDueTimes) {
  BeatLog log(2, kPeriod, 8);
  for (int beat = 0; beat < 5; ++beat) log.AddSent(beat * kPeriod, 0);
  log.MarkLost(1, 2);  // mouse 1's third report did not fit its node
  const Arrivals arrivals{
      // mouse 0: report 1 never came out, report 4 neither (still missing at the end)
      {{TagOf(0), 10}, {TagOf(2), 2'010}, {TagOf(3), 3'020}},
      // mouse 1: everything its node took
      {{TagOf(0), 5}, {TagOf(1), 1'005}, {TagOf(3), 3'005}, {TagOf(4), 4'005}},
  };
  const BeatLog::Pairing pairing = log.Pair(arrivals);
  EXPECT_EQ(log.LostAtNodes(), 1u);
  EXPECT_EQ(log.Accepted(), 9u);
  EXPECT_EQ(pairing.lost, 2u);
  EXPECT_EQ(pairing.unexpected, 0u);
  std::vector<int64> latencies = pairing.latencies;
  std::sort(latencies.begin(), latencies.end());
  EXPECT_THAT(latencies, ElementsAre(5, 5, 5, 5, 10, 10, 20));
}

// A tag that no waiting report has (a frame that was never sent, or came twice) is unexpected
// and takes no report's place.
TEST(BeatLogTest, ATagNoReportWaitsForIsUnexpected) {
  BeatLog log(1, kPeriod, 4);
  log.AddSent(0, 0);
  log.AddSent(kPeriod, 0);
  const BeatLog::Pairing pairing =
      log.Pair(Arrivals{{{TagOf(0), 7}, {TagOf(0), 8}, {TagOf(1), kPeriod + 9}}});
  EXPECT_EQ(pairing.unexpected, 1u);
  EXPECT_EQ(pairing.lost, 0u);
  EXPECT_THAT(pairing.latencies, ElementsAre(7, 9));
}

}  // namespace
