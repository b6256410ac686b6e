/*
 * Serves system_time() in microseconds from the steady clock or, once switched over, from a
 * counter that moves only when told to.
 */
#include "platform/Clock.h"
#include "platform/control/Clock.h"

#include <atomic>
#include <chrono>

namespace {

std::atomic<bool> clock_is_virtual{false};
std::atomic<bigtime_t> virtual_now{0};

}  // namespace

bigtime_t system_time() {
  if (clock_is_virtual.load(std::memory_order_acquire)) {
    return virtual_now.load(std::memory_order_acquire);
  }
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace platform {

void UseVirtualClock(bigtime_t start) {
  // The start value goes in before the flag: with release and acquire, a reader that sees the flag
  // set also sees this start.
  virtual_now.store(start, std::memory_order_release);
  clock_is_virtual.store(true, std::memory_order_release);
}

void UseRealClock() {
  clock_is_virtual.store(false, std::memory_order_release);
}

bool IsClockVirtual() {
  return clock_is_virtual.load(std::memory_order_acquire);
}

void AdvanceVirtualClock(bigtime_t delta) {
  virtual_now.fetch_add(delta, std::memory_order_acq_rel);
}

}  // namespace platform
