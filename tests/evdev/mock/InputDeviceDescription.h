// A mocked input device of the kernel, described declaratively: its ids, its name, what udev says
// it is, and the event codes it has. One description serves the udev records, the ioctl answers
// and the tests.
#pragma once

#include <linux/input.h>

#include <cstdint>
#include <string>
#include <vector>

namespace evdev_mock {

struct InputDeviceDescription {
  int number = 5;  // input5 with its node event5
  uint16_t bustype = BUS_USB;
  uint16_t vendor_id = 0x046D;
  uint16_t product_id = 0xC077;
  std::string name = "Logitech USB Optical Mouse";
  bool udev_mouse = true;      // ID_INPUT_MOUSE
  bool udev_keyboard = false;  // ID_INPUT_KEYBOARD
  std::vector<uint16_t> keys = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA};
  std::vector<uint16_t> relatives = {REL_X, REL_Y, REL_WHEEL};
  // The errno every request on the node fails with; 0: none. EACCES stands for a node the
  // process may not use.
  int refuse_with = 0;
  // Another program holds the device for itself: a grab fails with EBUSY.
  bool grabbed_elsewhere = false;
};

// A wheel mouse of an accepted vendor, 046d:c077.
InputDeviceDescription WheelMouse(int number = 5);
// The same with a high-resolution wheel (REL_WHEEL_HI_RES beside REL_WHEEL).
InputDeviceDescription HighResolutionMouse(int number = 5);
// A Bluetooth mouse of a vendor the add-on does not take.
InputDeviceDescription OtherVendorMouse(int number = 6);
// A keyboard, which udev does not call a mouse.
InputDeviceDescription Keyboard(int number = 7);

std::string SysPath(
    const InputDeviceDescription& description);  // "/devices/virtual/input/input5/event5"
std::string NodePath(const InputDeviceDescription& description);     // "/dev/input/event5"
std::string BackendName(const InputDeviceDescription& description);  // "input/event5"
// The umockdev records of the input device and of its event node, in the order they are added.
std::vector<std::string> Records(const InputDeviceDescription& description);

}  // namespace evdev_mock
