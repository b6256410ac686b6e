#include "platform/uinput/PressTracker.h"

namespace platform::uinput {

bool PressTracker::Write(const Frame& frame) {
  if (!out_.Write(frame)) return false;
  // Only what reached the device is down on it.
  for (const input_event& event : frame.Events()) {
    if (event.type == EV_KEY && event.code <= KEY_MAX) down_[event.code] = event.value != 0;
  }
  return true;
}

void PressTracker::ReleaseAll() {
  while (down_.any()) {
    Frame frame;
    for (size_t code = 0; code <= KEY_MAX && frame.Room() > 0; ++code) {
      if (down_[code]) frame.Add(EV_KEY, static_cast<uint16_t>(code), 0);
    }
    frame.Close();
    // A device that takes no more frames has nothing left to release on.
    if (!Write(frame)) return;
  }
}

}  // namespace platform::uinput
