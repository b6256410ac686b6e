// Pointer motion and wheel events.
#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>

#include "intelliDriver/IntelliMouseUSBInputDevice.h"
#include "intelliDriver/button_action.h"
#include "platform/Clock.h"
#include "platform/InputPreferences.h"

namespace {

// Speed 4096 leaves large moves as they are, and every doubling adds one to the factor. A speed
// with no finite logarithm (0 or below) passes large moves through unscaled.
double ComputeMotionFactor(int32 mouse_speed) {
  if (mouse_speed <= 0) return 1.0;
  return std::log(static_cast<double>(mouse_speed)) / std::log(2.0) - 12.0;
}

// The speed changes only when the user changes the preference, so each reader keeps the factor
// of the last speed it saw instead of taking two logarithms per move. The value is the one
// ComputeMotionFactor gives, bit for bit.
double MotionFactor(int32 mouse_speed) {
  struct Memo {
    int32 speed;
    double factor;
  };
  thread_local Memo memo{0, ComputeMotionFactor(0)};
  if (memo.speed != mouse_speed) memo = {mouse_speed, ComputeMotionFactor(mouse_speed)};
  return memo.factor;
}

// Counts of -1, 0 and 1 keep their size at every speed; larger moves follow the factor.
int32 Scale(int64 count, double factor) {
  if (count >= -1 && count <= 1) return static_cast<int32>(count);
  const double scaled = std::trunc(factor * static_cast<double>(count));
  // Clamp so that the conversion stays defined whatever the factor.
  constexpr double kLow = std::numeric_limits<int32>::min();
  constexpr double kHigh = std::numeric_limits<int32>::max();
  if (!(scaled >= kLow)) return std::numeric_limits<int32>::min();
  if (scaled > kHigh) return std::numeric_limits<int32>::max();
  return static_cast<int32>(scaled);
}

}  // namespace

void IntelliMouseUSBInputDevice::do_move(int dx, int dy) {
  const double factor = MotionFactor(GetMouseSpeed());
  const int32 x = Scale(dx, factor);
  // Screen Y grows downwards, the mouse's upwards.
  const int32 y = Scale(-static_cast<int64>(dy), factor);

  BMessage* message = new BMessage(B_MOUSE_MOVED);
  message->AddInt64("when", system_time());
  int32 buttons;
  {
    std::lock_guard lock(settings_lock);
    buttons = ButtonsMask(*this);
  }
  message->AddInt32("buttons", buttons);
  message->AddInt32("y", y);
  message->AddInt32("x", x);
  EnqueueMessage(message);
}

void IntelliMouseUSBInputDevice::do_wheel(int wheel) {
  // One write per record, so the records of several mice never split each other.
  char record[32] = "Wheel: ";
  constexpr size_t kPrefix = sizeof "Wheel: " - 1;
  const auto end = std::to_chars(record + kPrefix, record + sizeof record - 1, wheel);
  *end.ptr = '\0';
  Log(record);

  const uint32 held = modifiers();
  BMessage* message = new BMessage(B_MOUSE_WHEEL_CHANGED);
  message->AddInt64("when", system_time());
  const float delta = static_cast<float>(-2 * static_cast<int64>(wheel));
  message->AddFloat((held & B_COMMAND_KEY) != 0 ? "be:wheel_delta_x" : "be:wheel_delta_y", delta);
  EnqueueMessage(message);
}
