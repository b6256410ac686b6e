/*
 * Gathers the keys and relative axes that EvdevReports::Carries turns down, so no event goes both
 * ways, and hands them on at SYN_REPORT.
 */
#include "platform/usb/evdev/PassedEvents.h"

#include "platform/usb/evdev/EvdevReports.h"

namespace platform::usb {

bool PassedEvents::Passes(uint16_t type, uint16_t code) {
  return (type == EV_KEY || type == EV_REL) && !EvdevReports::Carries(type, code);
}

void PassedEvents::Add(const input_event& event) {
  if (!hand_over_) return;
  if (event.type == EV_SYN) {
    // Called before the clear below, as the hook gets a view of frame_ itself.
    if (event.code == SYN_REPORT && !frame_.empty()) hand_over_(frame_);
    if (event.code == SYN_REPORT || event.code == SYN_DROPPED) frame_.clear();
    return;
  }
  if (Passes(event.type, event.code)) frame_.push_back({event.type, event.code, event.value});
}

}  // namespace platform::usb
