// A second baseline for the evdev latency: per line, a bare thread at the readers' priority that
// waits in poll() on a pipe and a stop eventfd, reads each frame and stamps it. It does what the
// kernel's descriptors make any evdev reader do, and nothing of the add-on or the backend, so the
// gap between it and the condition-variable hand-off is the price of reading a descriptor.
#pragma once

#include <memory>
#include <vector>

#include "latency/LatencyTargets.h"

namespace bench {

class PipeHandOffTarget final : public LatencyTarget {
 public:
  PipeHandOffTarget(int lines, size_t capacity);
  ~PipeHandOffTarget() override;

  void Send(int line, uint64 sequence, int64 due_nanos) override;
  bool Drain() override;
  std::vector<TaskStats> Consumers() const override;

  static constexpr const char* kThreadName = "bench pipe";

 private:
  class Line;
  std::vector<std::unique_ptr<Line>> lines_;
};

}  // namespace bench
