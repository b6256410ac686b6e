// The endurance run's input server: it checks every message as it is enqueued and frees it.
//
// Motion events carry their mouse and report number (support/MotionTag.h). Each reader thread must
// deliver the motion of one mouse only, with report numbers that follow on without a gap; the
// first motion a steady mouse delivers must be its first report. Every message must be one the
// add-on makes, with a sound buttons mask.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Message.h"
#include "platform/control/Observer.h"

namespace endurance {

class EnduranceObserver final : public platform::Observer {
 public:
  // Mice 0 to steady_mice - 1 are the steady ones; any tag up to kMaxTaggedMice is accepted.
  explicit EnduranceObserver(int steady_mice);

  status_t MessageEnqueued(std::unique_ptr<BMessage> message) override;

  uint64 MotionsOf(int mouse) const { return motions_[mouse].load(); }
  uint64 Messages() const { return messages_.load(); }
  // "_MMV 1234, _MDN 56, ..." for every kind seen.
  std::string CountsByKind() const;

  // Adds a violation found elsewhere in the run.
  void Report(std::string violation);
  uint64 ViolationCount() const { return violation_count_.load(); }
  // The first few, for the error message.
  std::vector<std::string> FirstViolations() const;

 private:
  void CheckMotion(const BMessage& message);
  void CheckButtons(const BMessage& message, bool needs_clicks);

  static constexpr size_t kKinds = 8;
  static constexpr size_t kKeptViolations = 20;

  const int steady_mice_;
  std::array<std::atomic<uint64>, 128> motions_{};
  std::array<std::atomic<uint64>, kKinds> kinds_{};
  std::atomic<uint64> messages_{0};
  std::atomic<uint64> violation_count_{0};
  mutable std::mutex violations_mutex_;
  std::vector<std::string> violations_;
};

}  // namespace endurance
