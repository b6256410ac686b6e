/*
 * Turns motion, wheel and button input into heap-allocated plain events and hands each to the
 * queue, which then owns it. Speeds are atomics read without the lock; the mutex guards the held
 * buttons and the click state. In each path the lock is released before the virtual Enqueue, so a
 * queue's work never runs under it.
 */
#include "support/PlainStructEvents.h"

#include <cmath>
#include <limits>

#include "platform/Clock.h"
#include "platform/InputPreferences.h"
#include "platform/InputServerDevice.h"
#include "platform/control/Preferences.h"

namespace bench {
namespace {

// Like the add-on: the factor of the last speed seen, recomputed only when the speed changes.
double Factor(int32 speed) {
  // The starting pair agrees with the formula's result for speed 0, so the memo is valid before
  // its first update. Being thread-local, it needs no lock.
  thread_local int32 memo_speed = 0;
  thread_local double memo_factor = 1.0;
  if (speed != memo_speed) {
    memo_speed = speed;
    // Speed 8192 is 2^13, giving 13 - 12 = 1; 65536 gives 4. Zero and negative speeds have no
    // usable logarithm and leave motion unscaled.
    memo_factor = speed <= 0 ? 1.0 : std::log(static_cast<double>(speed)) / std::log(2.0) - 12.0;
  }
  return memo_factor;
}

int32 Scale(int64 count, double factor) {
  // Single counts skip the factor, so the smallest motion is not truncated to zero by a factor
  // below 1.
  if (count >= -1 && count <= 1) return static_cast<int32>(count);
  const double scaled = std::trunc(factor * static_cast<double>(count));
  // Written as a negation so that NaN is caught here too; converting NaN or an out-of-range double
  // to int32 would be undefined.
  if (!(scaled >= std::numeric_limits<int32>::min())) return std::numeric_limits<int32>::min();
  if (scaled > std::numeric_limits<int32>::max()) return std::numeric_limits<int32>::max();
  return static_cast<int32>(scaled);
}

}  // namespace

PlainStructDevice::PlainStructDevice(PlainEventQueue* queue)
    : queue_(queue), mouse_speed_(platform::kDefaultMouseSpeed), click_speed_(500000) {}

int32 PlainStructDevice::Mask() const {
  int32 mask = 0;
  for (int index = 0; index < 5; ++index) {
    // Codes outside 0 to 2 set no bit, so the last two buttons never show in the mask. Holding the
    // first and third gives 1 | 4 = 5.
    if (held_[index] && codes_[index] >= 0 && codes_[index] <= 2) mask |= 1 << codes_[index];
  }
  return mask;
}

void PlainStructDevice::Move(int dx, int dy) {
  const double factor = Factor(mouse_speed_.load(std::memory_order_relaxed));
  const int32 x = Scale(dx, factor);
  // Widened before negating, because the negation of the lowest int would overflow.
  const int32 y = Scale(-static_cast<int64>(dy), factor);
  auto* event = new PlainEvent{B_MOUSE_MOVED, system_time(), x, y, 0, 0, 0};
  {
    std::lock_guard lock(lock_);
    event->buttons = Mask();
  }
  queue_->Enqueue(event);
}

void PlainStructDevice::Wheel(int wheel) {
  const uint32 held = modifiers();
  auto* event = new PlainEvent{B_MOUSE_WHEEL_CHANGED, system_time(), 0, 0, 0, 0, 0};
  event->wheel_delta = static_cast<float>(-2 * static_cast<int64>(wheel));
  event->clicks = static_cast<int32>(held & B_COMMAND_KEY);  // which axis, as the add-on chooses
  queue_->Enqueue(event);
}

void PlainStructDevice::Button(int index, bool pressed) {
  std::unique_lock lock(lock_);
  int32 clicks = 0;
  if (pressed) {
    // The add-on's click count reads the clock three times.
    if (first_click_ < 0) first_click_ = system_time();
    const int64 elapsed = system_time() - first_click_;
    // first_click_ is refreshed on every press, so the interval runs from the previous press, not
    // from the first of a series. Presses at 0, 300000 and 900000 count 1, 2 and 1 with the 500000
    // limit.
    click_count_ = elapsed < click_speed_.load(std::memory_order_relaxed) ? click_count_ + 1 : 1;
    first_click_ = system_time();
    clicks = click_count_;
  }
  // Updated before Mask() is called below, so a press includes its own button in the event and a
  // release leaves it out.
  held_[index] = pressed;
  auto* event =
      new PlainEvent{pressed ? B_MOUSE_DOWN : B_MOUSE_UP, system_time(), 0, 0, Mask(), clicks, 0};
  lock.unlock();
  queue_->Enqueue(event);
}

}  // namespace bench
