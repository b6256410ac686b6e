#include "trace/trace_writer.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <iterator>
#include <utility>

#include <pthread.h>
#include <sched.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace trace {
namespace {

// A regular file takes a batch in one write; a pipe or terminal that others write to as well
// keeps whole what fits in PIPE_BUF.
size_t WriteLimit(std::FILE* stream) {
  const int fd = ::fileno(stream);
  struct stat status {};
  if (fd >= 0 && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) return size_t{1} << 20;
  return PIPE_BUF;
}

bool IsPipe(std::FILE* stream) {
  const int fd = ::fileno(stream);
  struct stat status {};
  return fd >= 0 && ::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode);
}

bool WriteAll(int fd, const char* data, size_t size, int& error) {
  while (size > 0) {
    const ssize_t count = ::write(fd, data, size);
    if (count < 0) {
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    data += count;
    size -= static_cast<size_t>(count);
  }
  return true;
}

}  // namespace

TraceWriter::TraceWriter(std::FILE* stream, const TraceFormat& format, std::function<void()> failed,
                         WrittenHook written)
    : stream_(stream),
      format_(format),
      failed_(std::move(failed)),
      written_hook_(std::move(written)),
      write_limit_(WriteLimit(stream)),
      callers_write_(IsPipe(stream)) {
  thread_ = std::thread([this] { Run(); });
  pthread_setname_np(thread_.native_handle(), "trace writer");
}

TraceWriter::~TraceWriter() {
  Close();
}

namespace {

// The calling thread's SCHED_FIFO or SCHED_RR priority, 0 under any other policy. Looked up once
// per thread: the platform sets a thread's priority before the thread runs its function.
int RealTimePriorityOfThisThread() {
  thread_local const int priority = [] {
    sched_param param{};
    int policy = 0;
    if (pthread_getschedparam(pthread_self(), &policy, &param) != 0) return 0;
    return policy == SCHED_FIFO || policy == SCHED_RR ? param.sched_priority : 0;
  }();
  return priority;
}

}  // namespace

void TraceWriter::FollowPriorityOfCaller() {
  const int priority = RealTimePriorityOfThisThread();
  int wanted = wanted_priority_.load(std::memory_order_relaxed);
  while (priority > wanted &&
         !wanted_priority_.compare_exchange_weak(wanted, priority, std::memory_order_relaxed)) {
  }
}

void TraceWriter::TakeWantedPriority() {
  const int wanted = wanted_priority_.load(std::memory_order_relaxed);
  if (wanted <= priority_) return;
  priority_ = wanted;  // asked once; refused, the writer stays where it is
  sched_param param{};
  param.sched_priority = wanted;
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

void TraceWriter::Post(Record record) {
  FollowPriorityOfCaller();
  std::unique_lock lock(mutex_);
  if (closed_) {
    lock.unlock();
    std::vector<Record> alone;
    alone.push_back(std::move(record));
    // The run is ending once the writer is closed: a failure here is only kept for Failure(), and
    // the callback, which reaches into the run being torn down, is not called from this thread.
    bool failed;
    std::lock_guard write_lock(write_mutex_);
    WriteBatch(alone, true, failed);
    return;
  }
  ++posted_;
  if (WriteWithoutWaiting(record, lock)) return;
  queue_.push_back(std::move(record));
  // A caller writing its line takes this one too, or wakes the writer for it.
  const bool wake = !caller_writing_ && std::exchange(sleeping_, false);
  lock.unlock();
  if (wake) wake_.notify_one();
}

bool TraceWriter::WriteWithoutWaiting(Record& record, std::unique_lock<std::mutex>& lock) {
  // Only while the writer sleeps with nothing to do: a writer that is busy, or about to look at
  // the queue after its batch, takes the record with the rest at no cost of a wake-up.
  if (!sleeping_ || !queue_.empty() || caller_writing_ || stopping_ || error_ ||
      interleave_served_ != interleave_requests_ ||
      !callers_write_.load(std::memory_order_relaxed)) {
    return false;
  }
  // Tried, never waited for: the writer takes write_mutex_ before mutex_, so waiting for it here
  // could deadlock; someone holding it is writing anyway.
  std::unique_lock write_lock(write_mutex_, std::try_to_lock);
  if (!write_lock.owns_lock()) return false;
  caller_writing_ = true;
  std::vector<Record> batch;
  batch.push_back(std::move(record));
  // What other threads hand over while this one writes (mice on the same beat) it writes too, in
  // one more write: waking the writer for it would cost what writing here saves. What comes after
  // that is the writer's.
  for (int round = 0; round < 2 && !batch.empty(); ++round) {
    lock.unlock();
    const bool written = WriteLinesNow(batch);
    if (written && written_hook_) written_hook_(batch);
    lock.lock();
    if (!written) {
      // First in the queue: whatever others handed over meanwhile came after it, and the writer
      // has not taken anything while this thread was writing.
      queue_.insert(queue_.begin(), std::make_move_iterator(batch.begin()),
                    std::make_move_iterator(batch.end()));
      batch.clear();
      break;
    }
    done_ += batch.size();
    batch.clear();
    batch.swap(queue_);
  }
  queue_.insert(queue_.end(), std::make_move_iterator(batch.begin()),
                std::make_move_iterator(batch.end()));  // taken, but no round left for it
  write_lock.unlock();
  caller_writing_ = false;
  if (flushers_ > 0) written_.notify_all();
  const bool wake = !queue_.empty() || stopping_ || interleave_served_ != interleave_requests_;
  if (wake && std::exchange(sleeping_, false)) wake_.notify_one();
  lock.unlock();
  return true;
}

bool TraceWriter::WriteLinesNow(const std::vector<Record>& batch) {
  if (interleaved_) return false;  // its lines go first, and they may be more than a write holds
  std::string lines;
  for (const Record& record : batch) {
    const size_t start = lines.size();
    lines += FormatRecord(format_, record);
    if (lines.size() != start) lines += '\n';  // a registration of no devices has no line
  }
  if (lines.empty()) return true;
  if (lines.size() > write_limit_) return false;
  const int fd = ::fileno(stream_);
  flockfile(stream_);
  // What the add-on printed to the same stream and left in its buffer must go first, and sending
  // it may wait.
  bool written = false;
  if (__fpending(stream_) == 0) {
    iovec piece{lines.data(), lines.size()};
    // A pipe takes at most PIPE_BUF bytes whole or not at all: a line is never split.
    const ssize_t count = ::pwritev2(fd, &piece, 1, -1, RWF_NOWAIT);
    written = count == static_cast<ssize_t>(lines.size());
    if (count < 0 && (errno == EOPNOTSUPP || errno == EINVAL)) {
      callers_write_.store(false, std::memory_order_relaxed);  // a kernel without such writes
    }
  }
  funlockfile(stream_);
  return written;
}

void TraceWriter::PostAndWait(Record record) {
  Post(std::move(record));
  Flush();
}

void TraceWriter::Flush() {
  std::unique_lock lock(mutex_);
  const uint64_t target = posted_;
  ++flushers_;
  written_.wait(lock, [&] { return done_ >= target || closed_; });
  --flushers_;
}

void TraceWriter::Close() {
  {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) return;
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void TraceWriter::SetInterleaved(Interleaved interleaved) {
  std::lock_guard write_lock(write_mutex_);
  interleaved_ = std::move(interleaved);
}

void TraceWriter::WriteInterleaved(bool ending) {
  std::unique_lock lock(mutex_);
  if (closed_) {
    lock.unlock();
    std::vector<Record> none;
    bool failed;  // kept for Failure() alone, as for a record handed over after Close
    std::lock_guard write_lock(write_mutex_);
    WriteBatch(none, ending, failed);
    return;
  }
  const uint64_t ticket = ++interleave_requests_;
  interleave_ending_ = interleave_ending_ || ending;
  if (std::exchange(sleeping_, false)) wake_.notify_one();
  ++flushers_;
  written_.wait(lock, [&] { return interleave_served_ >= ticket || closed_; });
  --flushers_;
}

void TraceWriter::Run() {
  // Real-time, when the process may: the readers hand their records over under the queue's lock,
  // and a writer that the rest of a busy machine preempted while it held the lock would hold them
  // up. It starts at the lowest real-time priority and takes that of its posters once they come:
  // below real-time readers it would wait for a CPU until all of them were idle at once, and on a
  // busy machine the lines would lag the events by many reports. Refused, it stays at normal
  // priority.
  sched_param param{};
  param.sched_priority = sched_get_priority_min(SCHED_FIFO);
  if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0) {
    priority_ = param.sched_priority;
  }

  std::vector<Record> batch;
  std::unique_lock lock(mutex_);
  bool wrote_a_batch = false;
  for (;;) {
    if (wrote_a_batch && queue_.empty()) {
      // Once after each batch, the writer lets the threads of its priority that are waiting for
      // this CPU run before it sleeps: readers woken by the same beat hand their records over
      // meanwhile, and the next batch takes them without a wake-up of its own (0.08 instead of 0.2
      // wake-ups per report at 16 busy mice). With nobody waiting it returns at once.
      lock.unlock();
      sched_yield();
      lock.lock();
    }
    wrote_a_batch = false;
    while (caller_writing_ ||
           (queue_.empty() && interleave_served_ == interleave_requests_ && !stopping_)) {
      sleeping_ = true;
      wake_.wait(lock);
      sleeping_ = false;
    }
    if (queue_.empty() && interleave_served_ == interleave_requests_) {
      // Set here, under the lock that found the queue empty, so that a record handed over from
      // now on is written by its caller and none is left in a queue nobody reads.
      closed_ = true;
      written_.notify_all();
      return;
    }
    batch.swap(queue_);
    const uint64_t requests = interleave_requests_;
    const bool ending = std::exchange(interleave_ending_, false);
    lock.unlock();
    TakeWantedPriority();
    size_t count;
    bool failed;
    {
      std::lock_guard write_lock(write_mutex_);
      count = WriteBatch(batch, ending, failed);
    }
    lock.lock();
    wrote_a_batch = true;
    done_ += count;
    interleave_served_ = requests;
    if (flushers_ > 0) written_.notify_all();
    // Told once the batch counts as done, so that what the callback ends (a command whose reader
    // waits for its line, say) is not left waiting on this thread.
    if (failed && failed_) {
      lock.unlock();
      failed_();
      lock.lock();
    }
  }
}

size_t TraceWriter::WriteBatch(std::vector<Record>& batch, bool ending, bool& first_failure) {
  const size_t count = batch.size();
  first_failure = false;
  bool writing;
  {
    std::lock_guard lock(mutex_);
    writing = !error_;
  }
  if (!writing && interleaved_) {
    // Dropped, so that nobody who writes to the source waits on it once nothing is written.
    interleaved_(nullptr, true);
  }
  if (writing) {
    buffer_.clear();
    line_ends_.clear();
    // The stream's lock from before the source is read until its lines and the batch's are out,
    // so nothing else comes between what was printed before these records and the records.
    if (interleaved_) {
      flockfile(stream_);
      interleaved_(&buffer_, ending || count > 0);
      for (size_t end = buffer_.find('\n'); end != std::string::npos;
           end = buffer_.find('\n', end + 1)) {
        line_ends_.push_back(end + 1);
      }
    }
    for (const Record& record : batch) {
      const size_t start = buffer_.size();
      buffer_ += FormatRecord(format_, record);
      if (buffer_.size() == start) continue;  // a registration of no devices has no line
      buffer_ += '\n';
      // A registration of several devices is a line for each, which a write may split between.
      for (size_t end = buffer_.find('\n', start); end != std::string::npos;
           end = buffer_.find('\n', end + 1)) {
        line_ends_.push_back(end + 1);
      }
    }
    int error = 0;
    if (!buffer_.empty() && !WriteOut(error)) first_failure = NoteFailure(error);
    if (interleaved_) funlockfile(stream_);
  }
  if (written_hook_) written_hook_(batch);
  batch.clear();
  return count;
}

bool TraceWriter::WriteOut(int& error) {
  const int fd = ::fileno(stream_);
  flockfile(stream_);
  // What the add-on printed to the same stream and left in its buffer goes first.
  bool written = fflush_unlocked(stream_) == 0;
  error = errno;
  if (written && fd < 0) {
    // A stream without a descriptor (one in memory) takes the lines through stdio.
    written = fwrite_unlocked(buffer_.data(), 1, buffer_.size(), stream_) == buffer_.size() &&
              fflush_unlocked(stream_) == 0;
    error = errno;
  }
  for (size_t start = 0, line = 0; written && fd >= 0 && start < buffer_.size();) {
    // As many whole lines as fit in one write, and at least one.
    size_t end = line_ends_[line++];
    while (line < line_ends_.size() && line_ends_[line] - start <= write_limit_) {
      end = line_ends_[line++];
    }
    written = WriteAll(fd, buffer_.data() + start, end - start, error);
    start = end;
  }
  funlockfile(stream_);
  return written;
}

bool TraceWriter::NoteFailure(int error) {
  std::lock_guard lock(mutex_);
  if (error_) return false;
  error_ = error != 0 ? error : EIO;
  return true;
}

void TraceWriter::Fail(int error) {
  if (NoteFailure(error) && failed_) failed_();
}

std::optional<std::string> TraceWriter::Failure() const {
  std::lock_guard lock(mutex_);
  if (!error_) return std::nullopt;
  return std::string(std::strerror(*error_));
}

}  // namespace trace
