// Where trace lines go: a C stdio stream, written a whole line at a time and flushed after each, so
// that lines from many threads never mix and stay in order with what the add-on itself prints to
// standard output through the same stream.
#pragma once

#include <cstdio>
#include <mutex>
#include <string_view>

namespace trace {

class TraceWriter {
 public:
  // The stream stays the caller's.
  explicit TraceWriter(std::FILE* stream) : stream_(stream) {}

  // Any thread.
  void WriteLine(std::string_view line);

  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

 private:
  std::mutex mutex_;
  std::FILE* const stream_;
};

}  // namespace trace
