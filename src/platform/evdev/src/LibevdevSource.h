// An event node of the kernel, read through libevdev, which also resynchronises the device's
// state after the kernel dropped events (SYN_DROPPED), so a button released meanwhile is seen
// released.
#pragma once

#include <memory>
#include <string>

#include "platform/usb/evdev/EventSource.h"

struct libevdev;

namespace platform::usb {

class LibevdevSource final : public EventSource {
 public:
  // Opens `path` for reading. Null, with `error` (a negative errno) when the node cannot be opened
  // or is not an input device, or when it lacks what the add-on needs of a mouse (relative X and
  // Y and a left button: -ENOTSUP).
  static std::unique_ptr<LibevdevSource> Open(const std::string& path, int& error);
  ~LibevdevSource() override;
  LibevdevSource(const LibevdevSource&) = delete;
  LibevdevSource& operator=(const LibevdevSource&) = delete;

  int Descriptor() const override { return fd_; }
  int Next(input_event& event) override;
  bool HasHighResolutionWheel() const override;
  bool HasTypingKeys() const override;
  int Grab(bool exclusive) override;

 private:
  LibevdevSource(int fd, libevdev* device) : fd_(fd), device_(device) {}

  const int fd_;
  libevdev* const device_;
  bool syncing_ = false;  // between a SYN_DROPPED and the end of its resynchronisation
};

}  // namespace platform::usb
