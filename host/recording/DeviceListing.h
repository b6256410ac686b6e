// What a backend can offer: each device it can open, with the endpoint the add-on would read
// (endpoint 0 of interface 0 of configuration 0). For a host's device list, and for the plug
// commands of a recorded scenario.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/usb/Backend.h"
#include "script/commands.h"

namespace platform::usb {

struct DeviceListing {
  std::string name;
  uint16 vendor_id = 0;
  uint16 product_id = 0;
  std::string manufacturer;  // empty when unknown
  std::string product;
  bool has_configuration = false;
  bool has_interface = false;  // interface 0 of configuration 0
  std::optional<EndpointDescriptor> endpoint;
};

DeviceListing DescribeDevice(const std::string& name, const DeviceDescriptor& descriptor);

// Every device of `backend` that opens, in the backend's order. Each is opened and closed again;
// nothing is configured. Not for a backend that is being watched.
std::vector<DeviceListing> ListDevices(Backend& backend);

// A device of a listing that shows every device: whether it opened, and why not.
struct SurveyedDevice {
  DeviceListing listing;
  status_t open_status = B_OK;
};

// Every device of `backend`, opened or not, in the backend's order. As ListDevices, nothing is
// configured.
std::vector<SurveyedDevice> SurveyDevices(Backend& backend);

// What the add-on would read, for people: "endpoint 0x81 interrupt in packet 4", or which of
// configuration 0, its interface 0 and that interface's endpoint 0 is missing.
std::string FormatEndpoint(const DeviceListing& device);

// One line for people: "001/002 045e:0040 endpoint 0x81 interrupt in packet 4".
std::string FormatListing(const DeviceListing& device);

// The device of a scenario script's plug command that is the same device on the simulated bus.
// Transfer types other than interrupt become bulk, which the add-on treats alike.
script::DeviceSpec ScenarioDevice(const DeviceListing& device);

}  // namespace platform::usb
