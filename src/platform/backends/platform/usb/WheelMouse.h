// The wheel mouse every simulation starts from, described once: the simulated bus's plugged
// device, a scenario script's `plug` before its options, the mocked USB devices of the libusb
// tests (whose fixture file is checked against it), and the tests' own mice.
//
// A USB IntelliMouse: one configuration whose interface 0 is a HID interface with the interrupt IN
// endpoint 0x81 and 4-byte reports (buttons, X, Y, wheel).
#pragma once

#include "platform/SupportDefs.h"
#include "platform/usb/Descriptors.h"

namespace platform::usb::wheel_mouse {

inline constexpr uint16 kVendorId = 0x045E;  // Microsoft
inline constexpr uint16 kProductId = 0x0040;
inline constexpr uint8 kConfigurationValue = 1;
inline constexpr uint8 kInterfaceClass = 3;  // HID
inline constexpr uint8 kEndpointAddress = 0x81;
inline constexpr uint8 kEndpointAttributes = kTransferTypeInterrupt;
inline constexpr uint16 kPacketSize = 4;

// Its descriptor, with another vendor's ID when given.
inline DeviceDescriptor Descriptor(uint16 vendor_id = kVendorId) {
  DeviceDescriptor device;
  device.vendor_id = vendor_id;
  device.product_id = kProductId;
  ConfigurationDescriptor configuration;
  configuration.value = kConfigurationValue;
  InterfaceDescriptor interface;
  interface.interface_class = kInterfaceClass;
  interface.endpoints.push_back({kEndpointAddress, kEndpointAttributes, kPacketSize});
  configuration.interfaces.push_back(interface);
  device.configurations.push_back(configuration);
  return device;
}

}  // namespace platform::usb::wheel_mouse
