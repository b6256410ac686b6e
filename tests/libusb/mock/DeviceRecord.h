// Mocked USB devices described declaratively: umockdev records read from a fixture file, or made
// from a few fields, plus what the kernel would have bound to each interface.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/usb/WheelMouse.h"

namespace usb_mock {

namespace wheel_mouse = platform::usb::wheel_mouse;

// One device as umockdev describes it, and how the mock's kernel sees it.
struct DeviceRecord {
  std::string syspath;  // "/devices/pci0000:00/0000:00:14.0/usb1/1-1"
  std::string node;     // "/dev/bus/usb/001/002"
  std::string text;     // the umockdev record, without its "N:" line (the mock makes the node)
  std::vector<uint8_t> descriptors;
  // Kernel drivers bound to interfaces when the device appears, by interface number.
  std::map<int, std::string> kernel_drivers;
  bool refuses_control = false;  // every control request stalls
  bool opens = true;             // false: opening the node fails, as for a device we may not use
};

// Each of these starts as the wheel mouse's own part.
struct EndpointSpec {
  uint8_t address = wheel_mouse::kEndpointAddress;
  uint8_t attributes = wheel_mouse::kEndpointAttributes;
  uint16_t max_packet_size = wheel_mouse::kPacketSize;
  friend bool operator==(const EndpointSpec&, const EndpointSpec&) = default;
};

struct InterfaceSpec {
  uint8_t interface_class = wheel_mouse::kInterfaceClass;
  std::vector<EndpointSpec> endpoints = {EndpointSpec{}};
  std::string kernel_driver = "usbhid";  // empty: no driver bound
};

// A device on bus 1 behind the fixture's root hub, at port `address - 1`.
struct DeviceSpec {
  int address = 2;
  uint16_t vendor_id = wheel_mouse::kVendorId;
  uint16_t product_id = wheel_mouse::kProductId;
  // sysfs' string attributes; none when empty. Initialised, so a designated initializer may leave
  // them out.
  std::string manufacturer{};
  std::string product{};
  int configurations = 1;  // each with the same interfaces, values 1, 2, ...
  // The value active when it appears (0: unconfigured); the kernel makes a mouse's first active.
  int active_configuration = 1;
  std::vector<InterfaceSpec> interfaces = {InterfaceSpec{}};
};

// The records of a umockdev fixture file, in file order.
std::vector<DeviceRecord> ReadRecords(const std::string& path);
DeviceRecord MakeRecord(const DeviceSpec& spec);

// The fixture file that holds the root hub and a wheel mouse.
std::string WheelMouseFixturePath();

// Interface number of each endpoint address, from a device's raw descriptors (first
// configuration).
std::map<uint8_t, int> EndpointInterfaces(const std::vector<uint8_t>& descriptors);

// What a device's raw descriptors say of it, as far as the wheel mouse's description goes: the
// IDs, and the class of interface 0 and endpoint 0 of it in the first configuration.
struct DescribedDevice {
  uint16_t vendor_id = 0;
  uint16_t product_id = 0;
  int interface_class = -1;
  EndpointSpec endpoint{0, 0, 0};
  friend bool operator==(const DescribedDevice&, const DescribedDevice&) = default;
};
DescribedDevice Describe(const std::vector<uint8_t>& descriptors);

}  // namespace usb_mock
