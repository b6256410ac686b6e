// What a grabbed mouse sends that the add-on's 4-byte reports cannot carry: every key and button
// but the report's five (so BTN_FORWARD, BTN_BACK, BTN_TASK and on), the horizontal wheel at both
// resolutions, and any relative axis but X, Y and the vertical wheel. With the mouse taken from
// the desktop nothing else would bring them there, so they are gathered a frame at a time and
// handed on, unchanged and in order, at the frame's SYN_REPORT.
//
// Nothing of another type goes: MSC_SCAN names the hardware's usage of the key beside it, which
// means nothing on another device (and would come without its key for the report's own buttons),
// and MSC_TIMESTAMP is the mouse's own clock. A frame the kernel cut short (SYN_DROPPED) is
// dropped, as the report drops it; libevdev's resynchronisation then brings the keys' state.
#pragma once

#include <linux/input.h>

#include <functional>
#include <span>
#include <vector>

#include "platform/InputEvent.h"

namespace platform::usb {

using PassThroughHook = std::function<void(std::span<const InputEvent>)>;

class PassedEvents {
 public:
  // `hand_over` must outlive this; empty: nothing is gathered.
  explicit PassedEvents(const PassThroughHook& hand_over) : hand_over_(hand_over) {}

  // Whether an event goes through: a report carries none of what does.
  static bool Passes(uint16_t type, uint16_t code);
  void Add(const input_event& event);

 private:
  const PassThroughHook& hand_over_;
  std::vector<InputEvent> frame_;  // the frame under way
};

}  // namespace platform::usb
