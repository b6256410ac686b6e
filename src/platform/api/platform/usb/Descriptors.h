// What a USB device says about itself: its configurations, their interfaces and endpoints.
//
// Plain data, as the USB Kit hands it to the add-on's objects and as a bus backend describes a
// device.
#pragma once

#include <vector>

#include "platform/SupportDefs.h"

namespace platform::usb {

inline constexpr uint8 kTransferTypeMask = 0x03;
inline constexpr uint8 kTransferTypeControl = 0x00;
inline constexpr uint8 kTransferTypeIsochronous = 0x01;
inline constexpr uint8 kTransferTypeBulk = 0x02;
inline constexpr uint8 kTransferTypeInterrupt = 0x03;
inline constexpr uint8 kEndpointDirectionIn = 0x80;

struct EndpointDescriptor {
  uint8 address = 0;     // bit 7 set: device to host
  uint8 attributes = 0;  // bits 0-1: transfer type
  uint16 max_packet_size = 0;

  bool IsInput() const { return (address & kEndpointDirectionIn) != 0; }
  bool IsInterrupt() const { return (attributes & kTransferTypeMask) == kTransferTypeInterrupt; }
  bool IsBulk() const { return (attributes & kTransferTypeMask) == kTransferTypeBulk; }
};

struct InterfaceDescriptor {
  uint8 number = 0;
  uint8 interface_class = 0;
  std::vector<EndpointDescriptor> endpoints;
};

struct ConfigurationDescriptor {
  uint8 value = 1;  // bConfigurationValue
  std::vector<InterfaceDescriptor> interfaces;
};

struct DeviceDescriptor {
  uint16 vendor_id = 0;
  uint16 product_id = 0;
  std::vector<ConfigurationDescriptor> configurations;
};

}  // namespace platform::usb
