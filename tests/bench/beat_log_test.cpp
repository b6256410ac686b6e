#include "host_path/BeatLog.h"

#include "host_path/ReportTag.h"

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using bench::Arrival;
using bench::Arrivals;
using bench::BeatLog;
using bench::ReportTag;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

constexpr int64 kPeriod = 1000;

// What a reader of one end makes of report `sequence` of mouse `mouse`, of `mice`.
uint32 TagOf(uint64 sequence, int mice = 1, int mouse = 0) {
  const ReportTag tags(mice);
  int read_mouse = -1;
  uint32 tag = 0;
  EXPECT_TRUE(tags.Read(tags.X(sequence), tags.Y(mouse, sequence), read_mouse, tag));
  EXPECT_EQ(read_mouse, mouse);
  return tag;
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
      {{TagOf(0, 2, 0), 10}, {TagOf(2, 2, 0), 2'010}, {TagOf(3, 2, 0), 3'020}},
      // mouse 1: everything its node took
      {{TagOf(0, 2, 1), 5},
       {TagOf(1, 2, 1), 1'005},
       {TagOf(3, 2, 1), 3'005},
       {TagOf(4, 2, 1), 4'005}},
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

// More reports of a mouse lost in a row than the sequence number's byte holds (a stall at the
// sink): the next one is still paired with its own due time, not with one 127 reports earlier.
TEST(BeatLogTest, ALongRunOfLossesLeavesTheNextReportPairedWithItsOwnDueTime) {
  constexpr int kMice = 16;
  BeatLog log(kMice, kPeriod, 400);
  for (int beat = 0; beat < 400; ++beat) log.AddSent(beat * kPeriod, 0);
  Arrivals arrivals(kMice);
  for (int mouse = 0; mouse < kMice; ++mouse) {
    arrivals[mouse] = {{TagOf(0, kMice, mouse), 3}, {TagOf(300, kMice, mouse), 300 * kPeriod + 3}};
  }
  const BeatLog::Pairing pairing = log.Pair(arrivals);
  EXPECT_EQ(pairing.unexpected, 0u);
  EXPECT_EQ(pairing.lost, kMice * 398u);
  EXPECT_EQ(pairing.latencies, std::vector<int64>(2 * kMice, 3));
}

// Every mouse's every report reads back as that mouse and a tag of its own within a period.
TEST(ReportTagTest, EveryReportReadsBackAsItsMouseAndItsTag) {
  for (int mice : {1, 4, 16, 127}) {
    const ReportTag tags(mice);
    for (int mouse = 0; mouse < mice; ++mouse) {
      for (uint64 sequence = 0; sequence < 2 * tags.Period(); sequence += 7) {
        const int32 x = tags.X(sequence), y = tags.Y(mouse, sequence);
        ASSERT_TRUE(x >= 1 && x <= 127 && y >= 1 && y <= 127) << mice << " " << sequence;
        int read_mouse = -1;
        uint32 tag = 0;
        ASSERT_TRUE(tags.Read(x, y, read_mouse, tag));
        EXPECT_EQ(read_mouse, mouse);
        EXPECT_EQ(tag, tags.TagOf(sequence));
      }
    }
  }
}

}  // namespace
