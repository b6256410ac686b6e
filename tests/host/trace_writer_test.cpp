// The trace writer: whole lines among what the add-on prints to the same stream, and a failed
// write that ends the writing and is told once.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "host_test_support.h"
#include "trace/trace_writer.h"

namespace {

constexpr int kLines = 100000;

TEST(TraceWriterTest, ALineStaysWholeWhileAnotherThreadPrintsToTheSameStream) {
  std::FILE* stream = std::tmpfile();
  ASSERT_NE(stream, nullptr);
  {
    trace::TraceWriter writer(stream);
    // The add-on's own line, printed from a reader while another writes the trace.
    std::thread printer([stream] {
      for (int i = 0; i < kLines; ++i) std::fprintf(stream, "index: %d\n", i);
    });
    for (int i = 0; i < kLines; ++i) writer.WriteLine("trace " + std::to_string(i) + " end");
    printer.join();
  }
  std::fflush(stream);
  std::rewind(stream);
  std::string text;
  char buffer[65536];
  for (size_t count; (count = std::fread(buffer, 1, sizeof buffer, stream)) > 0;) {
    text.append(buffer, count);
  }
  std::fclose(stream);

  int trace_lines = 0, printed_lines = 0, broken_lines = 0;
  for (const std::string& line : host_testing::Lines(text)) {
    if (line.starts_with("trace ") && line.ends_with(" end") && line.find("index") == line.npos) {
      ++trace_lines;
    } else if (line.starts_with("index: ") && line.find("trace") == line.npos) {
      ++printed_lines;
    } else {
      ++broken_lines;
    }
  }
  EXPECT_EQ(broken_lines, 0);
  EXPECT_EQ(trace_lines, kLines);
  EXPECT_EQ(printed_lines, kLines);
}

TEST(TraceWriterTest, TheFirstFailedWriteIsToldOnceAndEndsTheWriting) {
  std::FILE* full = std::fopen("/dev/full", "we");
  ASSERT_NE(full, nullptr);
  int told = 0;
  trace::TraceWriter writer(full, [&told] { ++told; });
  EXPECT_EQ(writer.Failure(), std::nullopt);
  writer.WriteLine("lost");
  writer.WriteLine("lost too");
  writer.Fail(EIO);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(writer.Failure(), std::string(std::strerror(ENOSPC)));
  std::fclose(full);
}

}  // namespace
