// Where trace lines go: a C stdio stream, written a whole line at a time and flushed after each, so
// that lines from many threads never mix and stay in order with what the add-on itself prints to
// standard output through the same stream: a line is written under the stream's own lock, which
// the add-on's printf takes too.
//
// The first write that fails (a full disk, a reader that closed the pipe) ends the writing: later
// lines are dropped, and the failure callback runs once, so the host can end its run.
#pragma once

#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace trace {

class TraceWriter {
 public:
  // The stream stays the caller's. `failed` runs on the thread whose write failed, without the
  // writer's lock held.
  explicit TraceWriter(std::FILE* stream, std::function<void()> failed = {})
      : stream_(stream), failed_(std::move(failed)) {}

  // Any thread.
  void WriteLine(std::string_view line);
  // The reason (strerror) the first failed write gave, if one did.
  std::optional<std::string> Failure() const;
  // Records a failure found by the caller (the stream's final close, say), as a write's would be.
  void Fail(int error);

  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

 private:
  mutable std::mutex mutex_;
  std::FILE* const stream_;
  const std::function<void()> failed_;
  std::optional<int> error_;
};

}  // namespace trace
