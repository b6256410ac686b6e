// Where an evdev device's events come from: a kernel node read through libevdev, or, for a
// benchmark, any descriptor that carries input_event records.
#pragma once

#include <linux/input.h>

namespace platform::usb {

class EventSource {
 public:
  virtual ~EventSource() = default;

  // Polled for POLLIN; the source reads it without blocking.
  virtual int Descriptor() const = 0;
  // 1 with `event` filled; 0 when nothing more is there now; a negative errno when the source
  // cannot be read any more (-ENODEV: the device has gone).
  virtual int Next(input_event& event) = 0;
  // Whether the source holds events it has read and not returned yet, which poll() cannot see.
  // When it holds none, the reader polls before it calls Next: a read that finds nothing would be
  // a system call for each report.
  virtual bool HoldsEvents() const = 0;
  virtual bool HasHighResolutionWheel() const = 0;
  // Whether the device has keys a grab must not take from the desktop: letters, digits, Space,
  // Enter, media, volume or power keys.
  virtual bool HasTypingKeys() const = 0;
  // Takes the device for this process alone (true) or gives it back; 0 or a negative errno.
  virtual int Grab(bool exclusive) = 0;
};

}  // namespace platform::usb
