// Mocked USB devices described declaratively: umockdev records read from a fixture file, or made
// from a few fields, plus what the kernel would have bound to each interface.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace usb_mock {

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

struct EndpointSpec {
  uint8_t address = 0x81;
  uint8_t attributes = 0x03;  // interrupt
  uint16_t max_packet_size = 4;
};

struct InterfaceSpec {
  uint8_t interface_class = 3;  // HID
  std::vector<EndpointSpec> endpoints = {EndpointSpec{}};
  std::string kernel_driver = "usbhid";  // empty: no driver bound
};

// A device on bus 1 behind the fixture's root hub, at port `address - 1`.
struct DeviceSpec {
  int address = 2;
  uint16_t vendor_id = 0x045E;
  uint16_t product_id = 0x0040;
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

}  // namespace usb_mock
