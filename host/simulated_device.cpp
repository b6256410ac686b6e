/*
 * Starts from a complete wheel mouse and then changes or cuts it as the spec says, so whatever the
 * spec does not touch keeps the wheel mouse's value. The cuts run from the outside in:
 * configuration, then interface, then endpoint. Each returns at once, since nothing is left
 * beneath it to edit and front() on an emptied list would be undefined.
 */
#include "simulated_device.h"

using platform::usb::SimulatedDevice;

SimulatedDevice MakeSimulatedDevice(const script::PlugDevice& plug) {
  const script::DeviceSpec& spec = plug.spec;
  SimulatedDevice device = platform::usb::WheelMouse(plug.id, spec.vendor);
  device.open_fails = spec.open_fails;
  device.configuration_refused = spec.configuration == script::ConfigurationKind::kRefused;
  device.control_refused = spec.control_fails;
  for (const int32 number : spec.refused_controls) {
    device.refused_control_transfers.insert(static_cast<uint32>(number));
  }

  auto& configurations = device.descriptor.configurations;
  if (spec.configuration == script::ConfigurationKind::kNone) {
    configurations.clear();
    return device;
  }
  auto& interfaces = configurations.front().interfaces;
  if (!spec.has_interface) {
    interfaces.clear();
    return device;
  }
  auto& endpoints = interfaces.front().endpoints;
  if (!spec.has_endpoint) {
    endpoints.clear();
    return device;
  }
  platform::usb::EndpointDescriptor& endpoint = endpoints.front();
  endpoint.attributes =
      spec.bulk ? platform::usb::kTransferTypeBulk : platform::usb::kTransferTypeInterrupt;
  // The wheel mouse's endpoint number, in the direction asked for.
  const uint8 number = platform::usb::wheel_mouse::kEndpointAddress & 0x0F;
  // The mask took the direction bit off, so it can be set afresh: a mouse address of 0x81 would
  // give number 1, then 0x81 for input and 0x01 for output.
  endpoint.address = spec.input ? (number | platform::usb::kEndpointDirectionIn) : number;
  endpoint.max_packet_size = spec.packet_size;
  return device;
}
