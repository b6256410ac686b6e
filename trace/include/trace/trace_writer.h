// Where trace lines go. The threads that cause effects (the mice's readers above all) only hand a
// record over: a short critical section that moves it into a queue, and a wake-up only when the
// writer sleeps. A thread of the writer's own takes everything queued at once, formats it, writes
// it in whole lines with as few write(2) calls as it can, and flushes. Lines come out in the order
// their records were handed over.
//
// On a pipe, a record handed over while the writer sleeps with nothing queued is written by the
// caller instead, with a write that does not wait (RWF_NOWAIT): one mouse at a time would
// otherwise wake the writer for every report, which costs more than the line. A pipe too full to
// take the line at once hands it to the writer after all, so a slow trace reader never holds up
// the caller; and while a caller writes, the writer waits, so the order stays that of handing over.
// What other threads hand over while a caller writes (mice on the same beat) that caller writes
// too, in one more write, rather than each of them waking the writer.
//
// Lines stay whole among what else reaches the same stream: the writer writes under the C stream's
// lock, which the add-on's printf takes too, flushing what that left in the stream first, and each
// write(2) to a pipe or terminal holds whole lines and at most PIPE_BUF bytes, so that a child
// writing to the same pipe cannot land inside one. What the add-on or a child prints after an
// effect stays after its line: such effects are handed over with PostAndWait.
//
// Other lines that must reach the stream among the records (standard output captured in JSON mode)
// come from an interleaved source, which the writer reads before each batch, under the stream's
// lock, so that what was printed before an effect was handed over comes before its line.
//
// The writer runs at the highest real-time priority of the threads that have handed it records
// (real-time readers, when the process may use real-time scheduling), so that it takes its turn
// among them instead of waiting until every one of them is idle. After a batch it gives up its
// turn once before it sleeps, so that readers already waiting for its CPU hand their records to the
// next batch instead of each waking the writer.
//
// The first write that fails (a full disk, a reader that closed the pipe) ends the writing: later
// lines are dropped, and the failure callback runs once, on the writer's thread, so the host can
// end its run.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "trace/trace_format.h"
#include "trace/trace_record.h"

namespace trace {

class TraceWriter {
 public:
  // Runs on the writer's thread after a batch has been written, with its records in order.
  using WrittenHook = std::function<void(const std::vector<Record>&)>;
  // Appends the whole lines it holds, each with its newline, to `lines`; or drops them when
  // `lines` is null, once the trace can no longer be written. `ending`: a line still unfinished is
  // ended too, since records follow (or the source is read for the last time).
  using Interleaved = std::function<void(std::string* lines, bool ending)>;

  // The stream and the format stay the caller's, and outlive the writer. `failed` runs without the
  // writer's locks held.
  TraceWriter(std::FILE* stream, const TraceFormat& format, std::function<void()> failed = {},
              WrittenHook written = {});
  // Closes.
  ~TraceWriter();

  // Any thread: hands the record over. Nothing waits on the caller's thread: the line is written
  // there only when a pipe takes it at once (above), otherwise the writer writes it.
  void Post(Record record);
  // Hands the record over and returns once it is written (or dropped after a failure).
  void PostAndWait(Record record);
  // Returns once everything handed over before is written (or dropped after a failure).
  void Flush();
  // Writes everything queued and ends the writer's thread; the owner's thread. A record handed
  // over after this is written on the caller's thread, so nothing is lost in a teardown; a write
  // that fails then is kept for Failure() without the failure callback.
  void Close();

  // The source read before each batch, on the writing thread; null to stop reading one.
  void SetInterleaved(Interleaved interleaved);
  // Any thread: has the writer read the interleaved source now, records or not, and returns once
  // it has. After Close the caller reads it itself.
  void WriteInterleaved(bool ending);

  // The reason (strerror) the first failed write gave, if one did.
  std::optional<std::string> Failure() const;
  // Records a failure found by the caller (the stream's final close, say), as a write's would be.
  void Fail(int error);

  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

 private:
  void Run();
  // On a poster's thread: asks for its real-time priority if that is higher.
  void FollowPriorityOfCaller();
  // On the writer's thread: takes the priority asked for.
  void TakeWantedPriority();
  // Formats and writes `batch`, then frees it, and says how many records it held and whether the
  // writing failed for the first time; the writer's thread, or a caller after Close, with
  // write_mutex_ held.
  // `ending` is passed to the interleaved source; a batch with records always ends its lines.
  size_t WriteBatch(std::vector<Record>& batch, bool ending, bool& first_failure);
  // False on failure, with `error` set.
  bool WriteOut(int& error);
  // Notes the failure under the lock; true if it is the first.
  bool NoteFailure(int error);
  // With mutex_ held by `lock`: writes `record` on the caller's thread if the pipe takes it at
  // once, and what others hand over meanwhile; true when it took the record (written, or queued
  // for the writer because the pipe was full). False leaves `record` to be queued.
  bool WriteWithoutWaiting(Record& record, std::unique_lock<std::mutex>& lock);
  // With write_mutex_ held: formats `batch` and writes its lines with one write that does not
  // wait; false when the pipe could not take them at once (or they are more than one write holds,
  // or the stream has bytes of its own buffered, which only a write that may wait can send).
  bool WriteLinesNow(const std::vector<Record>& batch);

  std::FILE* const stream_;
  const TraceFormat& format_;
  const std::function<void()> failed_;
  const WrittenHook written_hook_;
  const size_t write_limit_;  // bytes per write(2)
  // The stream is a pipe, which callers may write to with writes that do not wait; false for good
  // once the kernel refuses such writes.
  std::atomic<bool> callers_write_;

  mutable std::mutex mutex_;
  std::condition_variable wake_;     // the writer waits here for records
  std::condition_variable written_;  // Flush waits here
  std::vector<Record> queue_;
  uint64_t posted_ = 0;
  uint64_t done_ = 0;
  int flushers_ = 0;
  uint64_t interleave_requests_ = 0;  // WriteInterleaved's calls, and how many were served
  uint64_t interleave_served_ = 0;
  bool interleave_ending_ = false;  // one of the requests not yet served ends the lines
  bool sleeping_ = false;
  bool stopping_ = false;
  bool caller_writing_ = false;  // a caller writes its line; the writer waits until it is done
  // The highest real-time priority among the posters, and the one the writer's thread has taken.
  std::atomic<int> wanted_priority_{0};
  int priority_ = 0;
  bool closed_ = false;
  std::optional<int> error_;

  // The writing side: the writer's thread, or after Close whoever posts.
  std::mutex write_mutex_;
  std::string buffer_;
  std::vector<size_t> line_ends_;
  Interleaved interleaved_;
  std::thread thread_;
};

}  // namespace trace
