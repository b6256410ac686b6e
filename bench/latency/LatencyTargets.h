// The two ends a latency run feeds: the add-on behind the simulated bus, and the baseline, a bare
// hand-off to a thread that waits on a condition variable exactly as the bus's reader does.
//
// Both carry numbered reports on a number of lines (one line per mouse or per hand-off thread) and
// stamp each report with the time it was due and the time it arrived.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "intelliDriver/IntelliMouseUSBInputDevice.h"
#include "platform/control/Observer.h"
#include "support/BenchPlatform.h"
#include "support/ProcessStats.h"
#include "trace/trace_format.h"
#include "trace/trace_observer.h"
#include "trace/trace_writer.h"

namespace bench {

// When the reports of one line arrived at one point of the path, written by one thread and
// published through `next_index_`.
class Arrivals {
 public:
  explicit Arrivals(size_t capacity) : stamps_(capacity, kMissing) {}

  // `sequence` is the report's number modulo kSequencePeriod, to catch reports out of order. A
  // report that is not the one due next counts as out of order, and is taken for the next one
  // with its number: the reports between were lost (a full endpoint drops them), and the
  // latencies that follow stay paired with their own due times.
  void Stamp(uint32 sequence, int64 now);

  size_t Count() const { return count_.load(std::memory_order_acquire); }
  uint64 OutOfOrder() const { return out_of_order_.load(); }
  uint64 Overflow() const { return overflow_.load(); }
  // Arrival minus due time of every report that arrived, in nanoseconds.
  void AppendLatencies(const std::vector<int64>& due, size_t sent,
                       std::vector<int64>* latencies) const;

 private:
  static constexpr int64 kMissing = -1;

  std::vector<int64> stamps_;          // kMissing for a report that never came
  std::atomic<size_t> next_index_{0};  // past the last report that came
  std::atomic<size_t> count_{0};
  std::atomic<uint64> out_of_order_{0};
  std::atomic<uint64> overflow_{0};
};

// The stamps of one line. The feeder writes `due`; the line's one consumer thread writes the
// arrivals. On the host's path the reader also stamps the hand-off to the trace writer, so that a
// delay shows where it happened.
class Trace {
 public:
  explicit Trace(size_t capacity) : due_(capacity), received_(capacity), handed_(capacity) {}

  // The time the report was due on the bus: the beat's deadline, not when the feeder sent it.
  void StampDue(int64 due);
  void StampReceived(uint32 sequence, int64 now) { received_.Stamp(sequence, now); }
  void StampHanded(uint32 sequence, int64 now) { handed_.Stamp(sequence, now); }

  size_t SentCount() const { return sent_count_; }
  size_t ReceivedCount() const { return received_.Count(); }
  uint64 OutOfOrder() const { return received_.OutOfOrder(); }
  uint64 Overflow() const { return received_.Overflow(); }
  void AppendLatencies(std::vector<int64>* latencies) const {
    received_.AppendLatencies(due_, sent_count_, latencies);
  }
  // Empty unless the path stamps its hand-off.
  void AppendHandOffLatencies(std::vector<int64>* latencies) const {
    handed_.AppendLatencies(due_, sent_count_, latencies);
  }

 private:
  std::vector<int64> due_;
  size_t sent_count_ = 0;
  Arrivals received_;
  Arrivals handed_;
};

class LatencyTarget {
 public:
  LatencyTarget(int lines, size_t capacity);
  virtual ~LatencyTarget() = default;

  // Hands report `sequence`, due at `due_nanos`, to line `line`; the feeder's thread.
  virtual void Send(int line, uint64 sequence, int64 due_nanos) = 0;
  // Returns once everything sent has arrived; false if that took too long.
  virtual bool Drain() = 0;
  // The threads that receive, as the kernel sees them now.
  virtual std::vector<TaskStats> Consumers() const = 0;
  // Threads that work for the receivers and are counted apart (the trace writer).
  virtual std::vector<TaskStats> Helpers() const { return {}; }

  int Lines() const { return static_cast<int>(traces_.size()); }
  const Trace& TraceOf(int line) const { return *traces_[line]; }
  // Messages that carried no tag of a line; always 0 for the hand-off.
  virtual uint64 Unexpected() const { return 0; }

 protected:
  std::vector<std::unique_ptr<Trace>> traces_;
};

// The add-on: a started device and one simulated mouse per line. Each motion event is stamped as
// it is enqueued (kStamp), or goes through the host's trace observer and writer, the text trace
// written to /dev/null, and is stamped once the writer has written its line (kHostTrace).
class BusTarget final : public LatencyTarget {
 public:
  static constexpr size_t kEndpointCapacity = 2;
  static constexpr const char* kWriterThreadName = "trace writer";
  enum class Sink { kStamp, kHostTrace };

  BusTarget(int lines, size_t capacity, Sink sink = Sink::kStamp);
  ~BusTarget() override;

  void Send(int line, uint64 sequence, int64 due_nanos) override;
  bool Drain() override;
  std::vector<TaskStats> Consumers() const override;
  std::vector<TaskStats> Helpers() const override;
  uint64 Unexpected() const override { return unexpected_.load(); }

 private:
  class StampingObserver final : public platform::Observer {
   public:
    explicit StampingObserver(BusTarget& target) : target_(target) {}
    status_t MessageEnqueued(std::unique_ptr<BMessage> message) override;

   private:
    BusTarget& target_;
  };

  // The host's path: the trace written on the writer's thread. The reader stamps each message as
  // it hands it to the host's observer.
  struct HostTrace final : platform::Observer {
    explicit HostTrace(BusTarget& target);
    ~HostTrace() override;
    status_t MessageEnqueued(std::unique_ptr<BMessage> message) override;
    status_t Observe(const platform::Effect& effect) override { return observer->Observe(effect); }

    BusTarget& target;
    std::FILE* sink;
    std::unique_ptr<trace::TraceFormat> format;
    std::unique_ptr<trace::TraceWriter> writer;
    std::unique_ptr<trace::TraceObserver> observer;
  };

  enum class Point { kReceived, kHanded };
  void Stamp(const BMessage& message, int64 now, Point point = Point::kReceived);

  BenchPlatform platform_;
  std::atomic<uint64> unexpected_{0};
  StampingObserver stamping_;
  std::unique_ptr<HostTrace> host_trace_;
  std::unique_ptr<IntelliMouseUSBInputDevice> device_;
  std::vector<std::string> names_;
};

// The baseline: per line, a thread at the readers' priority waiting on a condition variable for
// numbered items in a queue, woken by notify_all under the lock, as the simulated bus does it.
class HandOffTarget final : public LatencyTarget {
 public:
  HandOffTarget(int lines, size_t capacity);
  ~HandOffTarget() override;

  void Send(int line, uint64 sequence, int64 due_nanos) override;
  bool Drain() override;
  std::vector<TaskStats> Consumers() const override;

  static constexpr const char* kThreadName = "bench hand-off";

 private:
  class Line {
   public:
    explicit Line(Trace* trace);
    ~Line();
    void Send(uint64 sequence, int64 due_nanos);
    bool Drain();

   private:
    static int32 Entry(void* line);
    void Loop();

    Trace* const trace_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<uint64> queue_;
    int waiting_ = 0;
    bool stop_ = false;
    thread_id thread_;
  };

  std::vector<std::unique_ptr<Line>> lines_;
};

}  // namespace bench
