/*
 * Builds ready-made descriptions of mocked input devices and turns a description into the names
 * and umockdev records that present it to udev. The factories start from the struct's defaults and
 * change only what differs. The path helpers all derive from the device number, so the sysfs path,
 * the node and the backend's name agree with each other. Records joins these into the text that
 * the bus adds to its testbed.
 */
#include "evdev/mock/InputDeviceDescription.h"

#include <fmt/format.h>

namespace evdev_mock {
namespace {

// Linux gives event nodes major 13 and minors from 64 up, so event5 is 13:69.
constexpr int kInputMajor = 13;
constexpr int kFirstEventMinor = 64;

std::string InputPath(const InputDeviceDescription& description) {
  return fmt::format("/devices/virtual/input/input{}", description.number);
}

}  // namespace

InputDeviceDescription WheelMouse(int number) {
  InputDeviceDescription description;
  description.number = number;
  return description;
}

// The new code joins the inherited REL_X, REL_Y and REL_WHEEL, so the device offers both wheel
// codes.
InputDeviceDescription HighResolutionMouse(int number) {
  InputDeviceDescription description = WheelMouse(number);
  description.product_id = 0xC08B;
  description.name = "Logitech G502 HERO Gaming Mouse";
  description.relatives.push_back(REL_WHEEL_HI_RES);
  return description;
}

InputDeviceDescription OtherVendorMouse(int number) {
  InputDeviceDescription description = WheelMouse(number);
  description.bustype = BUS_BLUETOOTH;
  description.vendor_id = 0x1532;
  description.product_id = 0x0084;
  description.name = "Razer Mouse";
  return description;
}

// With no relative codes, the mocked node does not report EV_REL among its event types.
InputDeviceDescription Keyboard(int number) {
  InputDeviceDescription description;
  description.number = number;
  description.vendor_id = 0x046D;
  description.product_id = 0xC31C;
  description.name = "Logitech USB Keyboard";
  description.udev_mouse = false;
  description.udev_keyboard = true;
  description.keys = {KEY_ESC, KEY_A, KEY_ENTER, KEY_SPACE};
  description.relatives = {};
  return description;
}

std::string SysPath(const InputDeviceDescription& description) {
  return fmt::format("{}/event{}", InputPath(description), description.number);
}

std::string NodePath(const InputDeviceDescription& description) {
  return fmt::format("/dev/input/event{}", description.number);
}

std::string BackendName(const InputDeviceDescription& description) {
  return fmt::format("input/event{}", description.number);
}

// The node line is left out: the mock makes the node itself, before the device appears, so that
// nothing can open it as a plain file.
std::vector<std::string> Records(const InputDeviceDescription& description) {
  // PRODUCT takes unpadded hex and the id attributes four digits: vendor 0x046D is 46d in one and
  // 046d in the other. The doubled backslash leaves a literal \n in the record, which umockdev
  // decodes into the newline that ends a sysfs attribute.
  const std::string input = fmt::format(
      "P: {}\nE: SUBSYSTEM=input\nE: PRODUCT={:x}/{:x}/{:x}/111\nE: NAME=\"{}\"\n"
      "A: name={}\\n\nA: id/bustype={:04x}\\n\nA: id/vendor={:04x}\\n\n"
      "A: id/product={:04x}\\n\nA: id/version=0111\\n\n",
      InputPath(description), description.bustype, description.vendor_id, description.product_id,
      description.name, description.name, description.bustype, description.vendor_id,
      description.product_id);
  const int minor = kFirstEventMinor + description.number;
  std::string event = fmt::format(
      "P: {}\nE: DEVNAME={}\nE: SUBSYSTEM=input\nE: MAJOR={}\nE: MINOR={}\nE: ID_INPUT=1\n",
      SysPath(description), NodePath(description), kInputMajor, minor);
  if (description.udev_mouse) event += "E: ID_INPUT_MOUSE=1\n";
  if (description.udev_keyboard) event += "E: ID_INPUT_KEY=1\nE: ID_INPUT_KEYBOARD=1\n";
  event += fmt::format("A: dev={}:{}\\n\n", kInputMajor, minor);
  // The parent comes first, because the event node's path lies beneath it.
  return {input, event};
}

}  // namespace evdev_mock
