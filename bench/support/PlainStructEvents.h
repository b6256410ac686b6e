// The add-on's event paths rebuilt around a plain struct instead of a BMessage: the same steps in
// the same order (the speed read, the scaling, the settings lock, the click count with its clock
// reads, one heap allocation, a virtual hand-off that frees it), so that the difference to the
// add-on is what its message and its dispatch cost.
#pragma once

#include <atomic>
#include <mutex>

#include "platform/SupportDefs.h"

namespace bench {

struct PlainEvent {
  uint32 what;
  int64 when;
  int32 x, y, buttons, clicks;
  float wheel_delta;
};

// Takes the event over, as EnqueueMessage does.
class PlainEventQueue {
 public:
  virtual ~PlainEventQueue() = default;
  virtual void Enqueue(PlainEvent* event) = 0;
};

class PlainStructDevice {
 public:
  explicit PlainStructDevice(PlainEventQueue* queue);

  void Move(int dx, int dy);
  void Wheel(int wheel);
  void Button(int index, bool pressed);

 private:
  int32 Mask() const;  // the settings lock is held

  PlainEventQueue* const queue_;
  std::atomic<int32> mouse_speed_;
  std::atomic<int64> click_speed_;
  std::mutex lock_;
  int32 codes_[5] = {0, 1, 2, 43, 43};
  bool held_[5] = {};
  int32 click_count_ = 0;
  int64 first_click_ = -1;
};

}  // namespace bench
