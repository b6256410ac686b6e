/*
 * Turns one evdev frame into pointer and keyboard requests in a single pass. Keys and buttons go
 * out as they are met, while motion and both wheels are only summed. The sums follow after the
 * loop, so a frame gives at most one motion and one scroll per axis. Nothing is kept between
 * frames.
 */
#include "platform/wayland/FrameRequests.h"

#include <linux/input-event-codes.h>

#include "platform/uinput/VirtualPointer.h"

namespace platform::wayland {

namespace {

bool IsMouseButton(uint16_t code) {
  return code >= uinput::kFirstMouseButton && code <= uinput::kLastMouseButton;
}

// The keyboard's keys: below the buttons' range, and the remote-control keys above it.
bool IsKeyboardKey(uint16_t code) {
  return (code > KEY_RESERVED && code < BTN_MISC) || (code >= KEY_OK && code <= KEY_MAX);
}

struct WheelTotals {
  int32_t notches = 0;
  int32_t high_resolution = 0;
  bool high_resolution_seen = false;

  void Send(WheelAxis axis, int sign, VirtualInputRequests& out) const {
    if (notches == 0 && high_resolution == 0) return;
    // A device without the high-resolution wheel (a grabbed mouse's tilt wheel) moves in notches.
    const double length = high_resolution_seen
                              ? high_resolution * kNotchLength / kHighResolutionPerNotch
                              : notches * kNotchLength;
    // Half a notch upwards, 60 high-resolution units and no whole notch, gives 60 * 15 / 120 =
    // 7.5, which goes out on the vertical axis as length -7.5 with discrete 0.
    out.Wheel(axis, sign * length, sign * notches);
  }
};

}  // namespace

void RequestFrame(const uinput::Frame& frame, VirtualInputRequests& out) {
  int32_t dx = 0, dy = 0;
  WheelTotals vertical, horizontal;
  // Stays false for a frame of keys alone, which then ends without a pointer frame.
  bool pointer = false;
  for (const input_event& event : frame.Events()) {
    if (event.type == EV_KEY) {
      if (event.value != 0 && event.value != 1) continue;  // a repeat: the compositor repeats
      if (IsMouseButton(event.code)) {
        out.Button(event.code, event.value == 1);
        pointer = true;
      } else if (IsKeyboardKey(event.code)) {
        out.Key(event.code, event.value == 1);
      }
    } else if (event.type == EV_REL) {
      switch (event.code) {
        case REL_X:
          dx += event.value;
          break;
        case REL_Y:
          dy += event.value;
          break;
        case REL_WHEEL:
          vertical.notches += event.value;
          break;
        case REL_HWHEEL:
          horizontal.notches += event.value;
          break;
        case REL_WHEEL_HI_RES:
          vertical.high_resolution += event.value;
          vertical.high_resolution_seen = true;
          break;
        case REL_HWHEEL_HI_RES:
          horizontal.high_resolution += event.value;
          horizontal.high_resolution_seen = true;
          break;
        default:
          // Goes on to the next event, past the line that sets pointer, so an axis not handled
          // here does not bring about a pointer frame.
          continue;
      }
      pointer = true;
    }
  }
  if (dx != 0 || dy != 0) out.Motion(dx, dy);
  vertical.Send(WheelAxis::kVertical, -1, out);
  horizontal.Send(WheelAxis::kHorizontal, 1, out);
  if (pointer) out.PointerFrame();
}

}  // namespace platform::wayland
