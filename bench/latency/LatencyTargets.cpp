/*
 * Carries numbered reports to receiving threads and records, line by line, when each was due and
 * when it arrived. Send() notes the due time in the line's Trace and passes the report on, to the
 * simulated bus or to a queue; the receiving side stamps it by its sequence number, which Arrivals
 * turns back into an index. A latency is the difference of the two times at the same index.
 * Drain() belongs between the last Send() and the reading of results, or reports still under way
 * would be missing.
 */
#include "latency/LatencyTargets.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "intelliDevice/intelliDevice.h"
#include "platform/Thread.h"
#include "support/MotionTag.h"

namespace bench {
namespace {

constexpr std::chrono::seconds kDrainWait{10};

}  // namespace

void Trace::StampDue(int64 due) {
  // Past the capacity the report is still counted, but its due time is not kept.
  if (sent_count_ < due_.size()) due_[sent_count_] = due;
  ++sent_count_;
}

void Arrivals::Stamp(uint32 sequence, int64 now) {
  // Relaxed is enough here, because the thread that stamps is the only one that changes the index.
  size_t index = next_index_.load(std::memory_order_relaxed);
  const uint32 expected = static_cast<uint32>(index % kSequencePeriod);
  if (sequence != expected) {
    out_of_order_.fetch_add(1);
    // Moves ahead by the gap, across the wrap of the numbers. If the period were 100, index 98
    // expecting 98 and getting 1 would add (1 + 100 - 98) % 100 = 3 and land on 101. This holds
    // while fewer reports than a full period are lost in a row.
    index += (sequence + kSequencePeriod - expected) % kSequencePeriod;
  }
  if (index >= stamps_.size()) {
    overflow_.fetch_add(1);
    return;
  }
  stamps_[index] = now;
  count_.fetch_add(1, std::memory_order_relaxed);
  // The release makes the stamp above visible to AppendLatencies(), which loads this index with
  // acquire.
  next_index_.store(index + 1, std::memory_order_release);
}

void Arrivals::AppendLatencies(const std::vector<int64>& due, size_t sent,
                               std::vector<int64>* latencies) const {
  // The smallest of the three keeps each index within both the stamps and the due times.
  const size_t count = std::min({next_index_.load(std::memory_order_acquire), sent, due.size()});
  for (size_t index = 0; index < count; ++index) {
    // A lost report's slot still holds kMissing, which would otherwise pass for an arrival time
    // and give a huge negative latency.
    if (stamps_[index] != kMissing) latencies->push_back(stamps_[index] - due[index]);
  }
}

LatencyTarget::LatencyTarget(int lines, size_t capacity) {
  // Held by pointer, so that a Trace keeps its address while the vector grows; the hand-off lines
  // keep raw pointers to theirs.
  for (int line = 0; line < lines; ++line) traces_.push_back(std::make_unique<Trace>(capacity));
}

void BusTarget::Stamp(const BMessage& message, int64 now, Point point) {
  const std::optional<MotionTag> tag = ReadMotionTag(message);
  if (!tag || tag->mouse >= static_cast<int>(traces_.size())) {
    // On the host's path a message comes by twice, handed and then received, so a stray one is
    // counted only at the second point.
    if (point == Point::kReceived) unexpected_.fetch_add(1);
    return;
  }
  if (point == Point::kReceived) {
    traces_[tag->mouse]->StampReceived(tag->sequence, now);
  } else {
    traces_[tag->mouse]->StampHanded(tag->sequence, now);
  }
}

status_t BusTarget::StampingObserver::MessageEnqueued(std::unique_ptr<BMessage> message) {
  target_.Stamp(*message, MonotonicNanos());
  return B_OK;
}

BusTarget::HostTrace::HostTrace(BusTarget& owner)
    : target(owner), sink(std::fopen("/dev/null", "we")), format(trace::MakeTextFormat()) {
  if (sink == nullptr) throw std::runtime_error("cannot open /dev/null");
  writer = std::make_unique<trace::TraceWriter>(
      sink, *format, [] {},
      [&owner](const std::vector<trace::Record>& batch) {
        // One stamp for the whole batch: every line in it has just been written.
        const int64 now = MonotonicNanos();
        for (const trace::Record& record : batch) {
          if (const auto* message = std::get_if<std::unique_ptr<BMessage>>(&record)) {
            owner.Stamp(**message, now);
          }
        }
      });
  observer = std::make_unique<trace::TraceObserver>(*writer);
}

status_t BusTarget::HostTrace::MessageEnqueued(std::unique_ptr<BMessage> message) {
  // Stamped before the move, which leaves `message` empty.
  target.Stamp(*message, MonotonicNanos(), Point::kHanded);
  return observer->MessageEnqueued(std::move(message));
}

BusTarget::HostTrace::~HostTrace() {
  // The writer is closed before the file it writes to.
  writer->Close();
  std::fclose(sink);
}

BusTarget::BusTarget(int lines, size_t capacity, Sink sink)
    : LatencyTarget(lines, capacity), platform_(kIdentitySpeed), stamping_(*this) {
  // Checked before any mouse is plugged: a mouse whose number does not fit a tag could not be
  // matched to its line.
  if (lines > kMaxTaggedMice) throw std::invalid_argument("too many mice to tag");
  if (sink == Sink::kHostTrace) host_trace_ = std::make_unique<HostTrace>(*this);
  // Installed before the device starts and the mice are plugged, so that the first event already
  // finds its observer.
  platform::SetObserver(host_trace_ ? static_cast<platform::Observer*>(host_trace_.get())
                                    : &stamping_);
  device_ = std::make_unique<IntelliMouseUSBInputDevice>();
  device_->Start(nullptr, nullptr);
  for (int line = 0; line < lines; ++line) {
    names_.push_back("mouse-" + std::to_string(line));
    platform::usb::SimulatedDevice mouse = platform::usb::WheelMouse(names_.back());
    // A host keeps two transfers in flight on a mouse: a report that finds both taken is lost,
    // and the run counts it, instead of queueing without bound behind a reader that fell behind.
    mouse.endpoint_capacity = kEndpointCapacity;
    if (!platform_.Bus().Plug(std::move(mouse))) {
      throw std::runtime_error("plugging " + names_.back() + " timed out");
    }
  }
}

BusTarget::~BusTarget() {
  // The order matters: the device goes first, since its readers call the observer; then the
  // observer is uninstalled, and only then is the host trace that it may be destroyed.
  device_->Stop(nullptr, nullptr);
  device_.reset();
  platform::SetObserver(nullptr);
  host_trace_.reset();
}

void BusTarget::Send(int line, uint64 sequence, int64 due_nanos) {
  std::vector<uint8> report = TaggedReport(line, sequence);
  // Noted before the report is queued, so that the due time is in place by the time a reader can
  // stamp the arrival.
  traces_[line]->StampDue(due_nanos);
  platform_.Bus().QueueReport(names_[line], std::move(report), false);
}

bool BusTarget::Drain() {
  const bool handled = platform_.Bus().WaitAllHandled(kDrainWait);
  // A bus with everything handled has passed its messages to the observer, but on the host's path
  // they are stamped only after the writer has written them, so its backlog is flushed as well.
  if (host_trace_) host_trace_->writer->Flush();
  return handled;
}

std::vector<TaskStats> BusTarget::Consumers() const {
  return TasksNamed(kReaderThreadName);
}

std::vector<TaskStats> BusTarget::Helpers() const {
  return host_trace_ ? TasksNamed(kWriterThreadName) : std::vector<TaskStats>{};
}

HandOffTarget::Line::Line(Trace* trace) : trace_(trace) {
  // The thread starts suspended and runs from resume_thread() on. Starting it in the body means
  // that the mutex, the queue and the flags Loop() uses already exist.
  thread_ = spawn_thread(Entry, kThreadName, intelliDevice::kReaderPriority, this);
  if (thread_ < 0) throw std::runtime_error("cannot start a hand-off thread");
  resume_thread(thread_);
}

HandOffTarget::Line::~Line() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    changed_.notify_all();
  }
  // Joined before the members are destroyed, as Loop() uses them until it returns.
  wait_for_thread(thread_, nullptr);
}

int32 HandOffTarget::Line::Entry(void* line) {
  static_cast<Line*>(line)->Loop();
  return B_OK;
}

void HandOffTarget::Line::Loop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    while (queue_.empty() && !stop_) {
      // Raised under the lock and announced, so that Drain() can see that the thread is idle. An
      // empty queue alone would not show it: the last item is taken off before it is stamped, and
      // the stamping happens with the lock released.
      ++waiting_;
      changed_.notify_all();
      changed_.wait(lock);
      --waiting_;
    }
    // Empty here means that stop_ is set; items still queued at that point are received first.
    if (queue_.empty()) return;
    const uint64 sequence = queue_.front();
    queue_.pop_front();
    changed_.notify_all();
    lock.unlock();
    trace_->StampReceived(static_cast<uint32>(sequence % kSequencePeriod), MonotonicNanos());
    lock.lock();
  }
}

void HandOffTarget::Line::Send(uint64 sequence, int64 due_nanos) {
  // Counted as sent even if the full queue drops it below, which is how the loss shows.
  trace_->StampDue(due_nanos);
  std::lock_guard lock(mutex_);
  // Bounded like the simulated mouse, so that a thread that falls behind loses items here too
  // and both sides count their losses alike.
  if (queue_.size() >= BusTarget::kEndpointCapacity) return;
  queue_.push_back(sequence);
  changed_.notify_all();
}

bool HandOffTarget::Line::Drain() {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, kDrainWait, [this] { return queue_.empty() && waiting_ > 0; });
}

HandOffTarget::HandOffTarget(int lines, size_t capacity) : LatencyTarget(lines, capacity) {
  for (auto& trace : traces_) lines_.push_back(std::make_unique<Line>(trace.get()));
  // Until each thread runs and takes its name, a snapshot of the consumers would miss it.
  if (!WaitForTasksNamed(kThreadName, lines_.size(), kDrainWait)) {
    throw std::runtime_error("the hand-off threads did not start");
  }
}

HandOffTarget::~HandOffTarget() {
  // Ends and joins the threads while the traces they stamp, which belong to the base class, still
  // exist.
  lines_.clear();
}

void HandOffTarget::Send(int line, uint64 sequence, int64 due_nanos) {
  lines_[line]->Send(sequence, due_nanos);
}

bool HandOffTarget::Drain() {
  bool drained = true;
  // Drain() stands left of the && so that each line is waited for even after one has timed out.
  for (auto& line : lines_) drained = line->Drain() && drained;
  return drained;
}

std::vector<TaskStats> HandOffTarget::Consumers() const {
  return TasksNamed(kThreadName);
}

}  // namespace bench
