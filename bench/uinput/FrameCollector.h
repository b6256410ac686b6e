// The far end of the output pipe, standing for the desktop reading /dev/uinput: one thread reads
// the frames and stamps each tagged motion's arrival, per mouse, in order.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/SupportDefs.h"

namespace bench {

class FrameCollector {
 public:
  FrameCollector(int mice, size_t reports_per_mouse);
  // Ends and joins the reading thread.
  ~FrameCollector();

  int FrameWriter() const { return write_end_; }
  // Waits, bounded, until `count` reports of every mouse have arrived.
  bool WaitFor(size_t count) const;

  size_t Received(int mouse) const { return counts_[mouse].load(); }
  int64 ArrivalOf(int mouse, size_t report) const { return arrivals_[mouse][report]; }
  uint64 OutOfOrder() const { return out_of_order_.load(); }
  uint64 Unexpected() const { return unexpected_.load(); }

  FrameCollector(const FrameCollector&) = delete;
  FrameCollector& operator=(const FrameCollector&) = delete;

 private:
  static int32 Entry(void* self);
  void Loop();
  void Stamp(int32 x, int32 y, int64 now);

  int read_end_ = -1, write_end_ = -1, stop_fd_ = -1;
  std::vector<std::vector<int64>> arrivals_;
  std::vector<std::atomic<size_t>> counts_;
  std::atomic<uint64> out_of_order_{0}, unexpected_{0};
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  mutable std::atomic<bool> waiting_{false};
  thread_id thread_ = -1;
};

}  // namespace bench
