// What one evdev frame of the uinput delivery (the same mapping, the same press tracking) asks of
// a Wayland compositor's virtual pointer and keyboard.
//
// Mouse buttons (BTN_LEFT ... 0x11f) and relative motion go to the pointer, as do both wheels:
// a notch as a discrete step with its length, a high-resolution turn short of a notch as length
// alone. Wayland's vertical axis grows downwards, evdev's wheel upwards. Keyboard keys go to the
// keyboard as the kernel codes they are (the compositor adds XKB's 8); repeats and every other
// code are dropped.
#pragma once

#include <cstdint>

#include "platform/uinput/Frame.h"

namespace platform::wayland {

// How far a notch scrolls, in the compositor's units: what libinput reports for a wheel's click.
inline constexpr double kNotchLength = 15.0;
// The kernel's high-resolution wheel counts 120 to a notch.
inline constexpr double kHighResolutionPerNotch = 120.0;

enum class WheelAxis : uint32_t { kVertical = 0, kHorizontal = 1 };  // as wl_pointer.axis

class VirtualInputRequests {
 public:
  virtual ~VirtualInputRequests() = default;
  virtual void Motion(double dx, double dy) = 0;
  virtual void Button(uint32_t button, bool pressed) = 0;
  // `discrete` steps (zero: a turn short of a step), `length` in the compositor's units.
  virtual void Wheel(WheelAxis axis, double length, int32_t discrete) = 0;
  // Ends what the pointer was asked in this frame; only after pointer requests.
  virtual void PointerFrame() = 0;
  virtual void Key(uint32_t key, bool pressed) = 0;
};

// The requests `frame` stands for, keys and buttons in the frame's order, then motion, the
// wheels, and the pointer's frame.
void RequestFrame(const uinput::Frame& frame, VirtualInputRequests& out);

}  // namespace platform::wayland
