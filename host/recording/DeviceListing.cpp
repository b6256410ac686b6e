/*
 * Reads a backend's devices into plain listings and turns those into text or into a scenario's
 * device spec. SurveyDevices does the bus work and calls DescribeDevice for the descriptor part;
 * ListDevices filters its result. The formatting and scenario functions touch no device, as they
 * work from the listing's flags alone.
 */
#include "recording/DeviceListing.h"

#include <fmt/format.h>

namespace platform::usb {
namespace {

// A watch that nobody listens to: the listing needs only the devices present.
class IgnoringListener final : public BusListener {
 public:
  // The parameter owns the device, so one that arrives during the survey is destroyed on return.
  void DeviceArrived(std::unique_ptr<BackendDevice>) override {}
  void DeviceLeft(const std::string&) override {}
  bool WaitUntilDelivered(std::chrono::milliseconds) override { return true; }
};

const char* TransferTypeName(const EndpointDescriptor& endpoint) {
  switch (endpoint.attributes & kTransferTypeMask) {
    case kTransferTypeControl:
      return "control";
    case kTransferTypeIsochronous:
      return "isochronous";
    case kTransferTypeBulk:
      return "bulk";
    default:
      return "interrupt";
  }
}

}  // namespace

DeviceListing DescribeDevice(const std::string& name, const DeviceDescriptor& descriptor) {
  DeviceListing listing;
  listing.name = name;
  listing.vendor_id = descriptor.vendor_id;
  listing.product_id = descriptor.product_id;
  // Each early return leaves the later fields at their defaults, so an endpoint implies
  // has_interface, which implies has_configuration. Readers of a listing test them in that order.
  if (descriptor.configurations.empty()) return listing;
  listing.has_configuration = true;
  const auto& interfaces = descriptor.configurations.front().interfaces;
  if (interfaces.empty()) return listing;
  listing.has_interface = true;
  if (!interfaces.front().endpoints.empty())
    listing.endpoint = interfaces.front().endpoints.front();
  return listing;
}

std::vector<SurveyedDevice> SurveyDevices(Backend& backend) {
  IgnoringListener listener;
  std::vector<std::unique_ptr<BackendDevice>> present = backend.Watch(&listener);
  // The listener lives on this stack frame, so the watch ends before the function can return. The
  // devices in `present` are owned here and stay usable for the loop below.
  backend.Unwatch(&listener);
  std::vector<SurveyedDevice> devices;
  for (const auto& device : present) {
    const status_t opened = device->Open();
    // The descriptor is read even if Open failed, so a device that refuses to open still shows its
    // IDs.
    SurveyedDevice surveyed{DescribeDevice(device->Name(), device->Descriptor()), opened};
    surveyed.listing.manufacturer = device->Manufacturer();
    surveyed.listing.product = device->Product();
    devices.push_back(std::move(surveyed));
  }
  return devices;
}

std::vector<DeviceListing> ListDevices(Backend& backend) {
  std::vector<DeviceListing> listings;
  for (SurveyedDevice& device : SurveyDevices(backend)) {
    if (device.open_status == B_OK) listings.push_back(std::move(device.listing));
  }
  return listings;
}

std::string FormatEndpoint(const DeviceListing& device) {
  if (!device.has_configuration) return "no configuration";
  if (!device.has_interface) return "no interface";
  if (!device.endpoint) return "no endpoint";
  const EndpointDescriptor& endpoint = *device.endpoint;
  // The width of 4 counts the 0x prefix: address 0x81 prints as 0x81, and address 1 as 0x01.
  return fmt::format("endpoint {:#04x} {} {} packet {}", endpoint.address,
                     TransferTypeName(endpoint), endpoint.IsInput() ? "in" : "out",
                     endpoint.max_packet_size);
}

std::string FormatListing(const DeviceListing& device) {
  return fmt::format("{} {:04x}:{:04x} {}", device.name, device.vendor_id, device.product_id,
                     FormatEndpoint(device));
}

script::DeviceSpec ScenarioDevice(const DeviceListing& device) {
  script::DeviceSpec spec;
  spec.vendor = device.vendor_id;
  // The spec names the first missing level only; its other fields keep their defaults. An
  // interrupt IN endpoint with packet size 4 gives bulk false, input true and packet_size 4.
  if (!device.has_configuration) {
    spec.configuration = script::ConfigurationKind::kNone;
  } else if (!device.has_interface) {
    spec.has_interface = false;
  } else if (!device.endpoint) {
    spec.has_endpoint = false;
  } else {
    spec.bulk = !device.endpoint->IsInterrupt();
    spec.input = device.endpoint->IsInput();
    spec.packet_size = device.endpoint->max_packet_size;
  }
  return spec;
}

}  // namespace platform::usb
