// The virtual device the desktop sees: a wheel mouse with the keys typing needs, created through
// libevdev's uinput helper.
//
// Its name is what users match it on (an X11 InputClass section, a compositor's per-device
// settings), so it never changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/uinput/KeyboardLayout.h"

struct libevdev_uinput;

namespace platform::uinput {

inline constexpr const char* kVirtualPointerName = "scrollwick virtual pointer";
inline constexpr const char* kUinputNode = "/dev/uinput";

struct DeviceDescription {
  std::string name;
  uint16_t bus = 0, vendor = 0, product = 0, version = 0;
  std::vector<std::pair<uint16_t, uint16_t>> codes;  // (type, code), sorted, no EV_SYN
};

// The mouse buttons the device declares: the kernel's whole mouse range, BTN_LEFT (0x110) to
// 0x11f, past BTN_TASK.
inline constexpr uint16_t kFirstMouseButton = 0x110;
inline constexpr uint16_t kLastMouseButton = 0x11f;

// The pointer's axes (motion, both wheels at both resolutions) and every mouse button, and every
// key the layout's table may press along with those of Enter, Space and the clipboard shortcuts;
// those of every other layout too (IsTypingKey).
DeviceDescription DescribeVirtualPointer(const KeyboardLayout& layout);

class VirtualDevice {
 public:
  // Creates the device through `node`; null, with a message that names the node, the reason and
  // the fix, when that cannot be done. Nothing is left behind then.
  static std::unique_ptr<VirtualDevice> Create(const DeviceDescription& description,
                                               const std::string& node, std::string& error);
  // Destroys the device and closes the node.
  ~VirtualDevice();

  // Where frames are written.
  int Descriptor() const { return fd_; }

  VirtualDevice(const VirtualDevice&) = delete;
  VirtualDevice& operator=(const VirtualDevice&) = delete;

 private:
  VirtualDevice(int fd, libevdev_uinput* device) : fd_(fd), device_(device) {}

  int fd_;
  libevdev_uinput* device_;
};

// What to say when `node` cannot be opened with `error_number`.
std::string NodeAccessMessage(const std::string& node, int error_number);

}  // namespace platform::uinput
