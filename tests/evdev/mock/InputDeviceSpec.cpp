/*
 * Describes mocked input devices as InputDeviceSpec values and writes them out as umockdev
 * records. Each factory sets the number and the fields in which its device differs, leaving the
 * others at the type's defaults. Records builds on the path helpers, so one number decides the
 * sysfs directory, the node's name and its minor.
 */
#include "evdev/mock/InputDeviceSpec.h"

#include <fmt/format.h>

namespace evdev_mock {
namespace {

// Together with the first minor below, this is the Linux numbering of event nodes: number 7
// becomes 13:71.
constexpr int kInputMajor = 13;
constexpr int kFirstEventMinor = 64;

std::string InputPath(const InputDeviceSpec& spec) {
  return fmt::format("/devices/virtual/input/input{}", spec.number);
}

}  // namespace

InputDeviceSpec WheelMouse(int number) {
  InputDeviceSpec spec;
  spec.number = number;
  return spec;
}

// Only the ids, the name and one extra wheel code change; the ordinary wheel code stays in the
// list.
InputDeviceSpec HighResolutionMouse(int number) {
  InputDeviceSpec spec = WheelMouse(number);
  spec.product_id = 0xC08B;
  spec.name = "Logitech G502 HERO Gaming Mouse";
  spec.relatives.push_back(REL_WHEEL_HI_RES);
  return spec;
}

InputDeviceSpec OtherVendorMouse(int number) {
  InputDeviceSpec spec = WheelMouse(number);
  spec.bustype = BUS_BLUETOOTH;
  spec.vendor_id = 0x1532;
  spec.product_id = 0x0084;
  spec.name = "Razer Mouse";
  return spec;
}

// Keys and relative codes are replaced as a whole, so none of the defaults for a mouse remain.
InputDeviceSpec Keyboard(int number) {
  InputDeviceSpec spec;
  spec.number = number;
  spec.vendor_id = 0x046D;
  spec.product_id = 0xC31C;
  spec.name = "Logitech USB Keyboard";
  spec.udev_mouse = false;
  spec.udev_keyboard = true;
  spec.keys = {KEY_ESC, KEY_A, KEY_ENTER, KEY_SPACE};
  spec.relatives = {};
  return spec;
}

std::string SysPath(const InputDeviceSpec& spec) {
  return fmt::format("{}/event{}", InputPath(spec), spec.number);
}

std::string NodePath(const InputDeviceSpec& spec) {
  return fmt::format("/dev/input/event{}", spec.number);
}

std::string BackendName(const InputDeviceSpec& spec) {
  return fmt::format("input/event{}", spec.number);
}

// The node line is left out: the mock makes the node itself, before the device appears, so that
// nothing can open it as a plain file.
std::vector<std::string> Records(const InputDeviceSpec& spec) {
  // The name and ids appear twice, as udev properties (E:) and as sysfs attributes (A:), and both
  // must come from the same fields to agree.
  const std::string input = fmt::format(
      "P: {}\nE: SUBSYSTEM=input\nE: PRODUCT={:x}/{:x}/{:x}/111\nE: NAME=\"{}\"\n"
      "A: name={}\\n\nA: id/bustype={:04x}\\n\nA: id/vendor={:04x}\\n\n"
      "A: id/product={:04x}\\n\nA: id/version=0111\\n\n",
      InputPath(spec), spec.bustype, spec.vendor_id, spec.product_id, spec.name, spec.name,
      spec.bustype, spec.vendor_id, spec.product_id);
  const int minor = kFirstEventMinor + spec.number;
  std::string event = fmt::format(
      "P: {}\nE: DEVNAME={}\nE: SUBSYSTEM=input\nE: MAJOR={}\nE: MINOR={}\nE: ID_INPUT=1\n",
      SysPath(spec), NodePath(spec), kInputMajor, minor);
  // The two flags are independent: a device with both set gets both groups of properties.
  if (spec.udev_mouse) event += "E: ID_INPUT_MOUSE=1\n";
  if (spec.udev_keyboard) event += "E: ID_INPUT_KEY=1\nE: ID_INPUT_KEYBOARD=1\n";
  event += fmt::format("A: dev={}:{}\\n\n", kInputMajor, minor);
  // The input device precedes the event node that sits below it in sysfs.
  return {input, event};
}

}  // namespace evdev_mock
