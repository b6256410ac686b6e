#include "platform/uinput/PressTracker.h"

namespace platform::uinput {

bool PressTracker::Write(const Frame& frame, InputSource source) {
  if (!out_.Write(frame)) return false;
  // Only what reached the device is down on it.
  for (const input_event& event : frame.Events()) {
    if (event.type != EV_KEY) continue;
    if (event.value != 0) {
      held_.Press(source, event.code);
    } else {
      held_.Release(event.code);
    }
  }
  return true;
}

void PressTracker::ReleaseSource(InputSource source) {
  Release(held_.End(source));
}

void PressTracker::ReleaseAll() {
  Release(held_.TakeAll());
}

void PressTracker::Release(const std::vector<uint32>& codes) {
  for (size_t next = 0; next < codes.size();) {
    Frame frame;
    for (; next < codes.size() && frame.Room() > 0; ++next) {
      frame.Add(EV_KEY, static_cast<uint16_t>(codes[next]), 0);
    }
    frame.Close();
    // A device that takes no more frames has nothing left to release on.
    if (!Write(frame)) return;
  }
}

}  // namespace platform::uinput
