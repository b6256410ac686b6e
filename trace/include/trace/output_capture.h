// Standard output kept JSON Lines: in JSON mode, with the trace on standard output, the host moves
// the trace to a copy of the real standard output and puts a pipe in its place, so that what the
// add-on prints itself and what its children (shell commands, launched programs) print arrives on
// the pipe. Each line read from it becomes an "output" record of its own in the trace.
//
// Order: the trace writer's thread drains the pipe before each batch it writes, so a line printed
// before an effect (the add-on's "index:" line, a shell command's output before the command
// returns) comes before that effect's record. A line still unfinished then is ended there, since
// nothing may stand between two records. The capture's own thread only watches the pipe: when
// something arrives while no record is written (live mode, a child running in the background), it
// has the writer's thread drain it.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "trace/trace_writer.h"

namespace trace {

class OutputCapture {
 public:
  // Takes standard output over. Null, with `error`, when the pipe cannot be made; standard output
  // is then as it was.
  static std::unique_ptr<OutputCapture> Start(std::string& error);
  // Ends the thread, writes what is left, and gives standard output back.
  ~OutputCapture();

  // Where the trace goes instead of standard output: a copy of it, for the caller to close once
  // the capture is gone. Null only when Start failed.
  std::FILE* TraceStream() const { return trace_stream_; }
  // Begins writing records through `writer`, whose stream is TraceStream().
  void Attach(TraceWriter& writer);

  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;

 private:
  OutputCapture() = default;

  // On the writing thread: reads what the pipe holds and appends each line as a record.
  void Drain(std::string& lines, bool end_partial);
  // On the writing thread: reads what the pipe holds and drops it.
  void Discard();
  void Run();

  int saved_stdout_ = -1;  // the real standard output, to give back
  int read_end_ = -1;
  int wake_read_ = -1;  // a byte here ends the thread
  int wake_write_ = -1;
  std::FILE* trace_stream_ = nullptr;
  TraceWriter* writer_ = nullptr;
  std::string partial_;  // the writing thread's (under the writer's write lock)
  std::thread thread_;
};

// The record for one line of captured output.
std::string JsonOutputLine(std::string_view text);

}  // namespace trace
