// The add-on behind the evdev backend, fed through pipes: per line, a mouse whose reader waits in
// poll() on its pipe as it would on a kernel node, and a feeder that writes one frame (REL_X,
// REL_Y, SYN_REPORT) per report, tagged as the latency runs tag reports.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "latency/LatencyTargets.h"
#include "platform/usb/Backend.h"

namespace bench {

class EvdevTarget final : public LatencyTarget {
 public:
  EvdevTarget(int lines, size_t capacity);
  ~EvdevTarget() override;

  void Send(int line, uint64 sequence, int64 due_nanos) override;
  bool Drain() override;
  std::vector<TaskStats> Consumers() const override;
  uint64 Unexpected() const override { return observer_.unexpected.load(); }

 private:
  class StampingObserver final : public platform::Observer {
   public:
    explicit StampingObserver(std::vector<std::unique_ptr<Trace>>& traces) : traces_(traces) {}
    status_t MessageEnqueued(std::unique_ptr<BMessage> message) override;
    // Until every line has received what it was sent; false after `wait`.
    bool WaitForAll(std::chrono::milliseconds wait);
    std::atomic<uint64> unexpected{0};

   private:
    std::vector<std::unique_ptr<Trace>>& traces_;
    std::mutex mutex_;
    std::condition_variable arrived_;
  };
  class PipeBackend;

  BenchPlatform platform_;
  StampingObserver observer_;
  std::unique_ptr<PipeBackend> backend_;
  std::vector<int> write_fds_;
  std::unique_ptr<IntelliMouseUSBInputDevice> device_;
};

}  // namespace bench
