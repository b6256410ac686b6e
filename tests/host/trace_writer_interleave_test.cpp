// The trace writer's interleaved source (standard output captured in JSON mode): read on the
// writer's thread before each batch, its lines ahead of the batch's records; dropped once the
// trace cannot be written.
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "host_test_support.h"
#include "trace/trace_format.h"
#include "trace/trace_writer.h"
#include "trace_writer_support.h"

namespace {

using ::testing::ElementsAre;

using trace_writer_test::Contents;
using trace_writer_test::Text;
using trace_writer_test::Workspace;

// A source that holds what the test gives it and notes how each read went.
class FakeSource {
 public:
  struct Read {
    std::thread::id thread;
    bool ending;
    bool dropped;
  };

  void Give(const std::string& text) {
    std::lock_guard lock(mutex_);
    held_ += text;
  }
  void operator()(std::string* lines, bool ending) {
    std::lock_guard lock(mutex_);
    reads_.push_back({std::this_thread::get_id(), ending, lines == nullptr});
    if (lines != nullptr) *lines += held_;
    held_.clear();
  }
  std::vector<Read> Reads() {
    std::lock_guard lock(mutex_);
    return reads_;
  }

 private:
  std::mutex mutex_;
  std::string held_;
  std::vector<Read> reads_;
};

TEST(TraceWriterInterleaveTest, TheSourceIsReadOnTheWritersThreadAheadOfEachBatch) {
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  FakeSource source;
  trace::TraceWriter writer(stream, Text());
  writer.SetInterleaved([&](std::string* lines, bool ending) { source(lines, ending); });

  source.Give("printed 1\nprinted 2\n");
  writer.PostAndWait(Workspace(1));
  source.Give("between\n");
  writer.WriteInterleaved(false);  // no record: what arrived between effects
  source.Give("printed 3\n");
  writer.PostAndWait(Workspace(2));
  EXPECT_THAT(
      host_testing::Lines(Contents(stream)),
      ElementsAre("printed 1", "printed 2", "workspace 1", "between", "printed 3", "workspace 2"));

  const std::vector<FakeSource::Read> reads = source.Reads();
  ASSERT_EQ(reads.size(), 3u);
  for (const FakeSource::Read& read : reads) {
    EXPECT_NE(read.thread, std::this_thread::get_id());
    EXPECT_FALSE(read.dropped);
  }
  EXPECT_TRUE(reads[0].ending);  // records follow, so an unfinished line is ended
  EXPECT_FALSE(reads[1].ending);
  EXPECT_TRUE(reads[2].ending);

  // After the writer's end the caller reads the source itself, so nothing printed is lost.
  writer.Close();
  source.Give("last\n");
  writer.WriteInterleaved(true);
  EXPECT_EQ(host_testing::Lines(Contents(stream)).back(), "last");
  EXPECT_EQ(source.Reads().back().thread, std::this_thread::get_id());
  EXPECT_TRUE(source.Reads().back().ending);
  std::fclose(stream);
}

TEST(TraceWriterInterleaveTest, OnceTheTraceCannotBeWrittenTheSourceIsDropped) {
  std::FILE* full = std::fopen("/dev/full", "we");
  ASSERT_NE(full, nullptr);
  FakeSource source;
  trace::TraceWriter writer(full, Text());
  writer.SetInterleaved([&](std::string* lines, bool ending) { source(lines, ending); });
  source.Give("before\n");
  writer.PostAndWait(Workspace(1));  // fails
  ASSERT_NE(writer.Failure(), std::nullopt);
  source.Give("after\n");
  writer.WriteInterleaved(false);  // returns, though nothing can be written
  const std::vector<FakeSource::Read> reads = source.Reads();
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_FALSE(reads[0].dropped);
  EXPECT_TRUE(reads[1].dropped);
  writer.Close();
  std::fclose(full);
}

}  // namespace
