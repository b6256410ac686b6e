/*
 * Turns the kit's device callbacks into a list of owned readers: an arriving device is configured,
 * its first endpoint goes to JudgeWheelMouse, and an accepted one gets an intelliDevice that stays
 * in mice until the device leaves or the roster is destroyed. When a device of another vendor
 * leaves, the listed mice are sent their protocol request again instead, unless Stop has set
 * stopping, which nothing here clears.
 */
#include "usbRoster/usbRoster.h"

#include <algorithm>

#include "intelliDevice/intelliDevice.h"
#include "usbRoster/mouse_rules.h"

namespace {

constexpr size_t kInitialRoom = 20;

}  // namespace

usbRoster::usbRoster(IntelliMouseUSBInputDevice* owner_device) : owner(owner_device), stopping(0) {
  mice.reserve(kInitialRoom);
}

usbRoster::~usbRoster() {
  // A roster still watching stops first, so every mouse leaves through DeviceRemoved while this
  // object is whole.
  Stop();
  while (!mice.empty()) {
    intelliDevice* mouse = mice.front();
    mice.erase(mice.begin());
    delete mouse;
  }
}

status_t usbRoster::DeviceAdded(USBDevice* device) {
  // Every path returns B_OK, so a refused device is not an error to the kit.
  if (device->InitCheck() != B_OK) return B_OK;
  // Configuration 0 is made active for every device that gets this far, mouse or not.
  const USBConfiguration* first = device->ConfigurationAt(0);
  if (first == nullptr || device->SetConfiguration(first) != B_OK) return B_OK;

  const USBConfiguration* active = device->ActiveConfiguration();
  const USBInterface* interface = active ? active->InterfaceAt(0) : nullptr;
  const USBEndpoint* endpoint = interface ? interface->EndpointAt(0) : nullptr;
  MouseEndpoint described;
  if (endpoint != nullptr) {
    described = {endpoint->IsInterrupt(), endpoint->IsInput(), endpoint->MaxPacketSize()};
  }
  if (JudgeWheelMouse(device->VendorID(), endpoint ? &described : nullptr) != MouseRefusal::kNone)
    return B_OK;

  mice.push_back(new intelliDevice(device, intelliDevice::kWheelMouse, owner));
  return B_OK;
}

void usbRoster::DeviceRemoved(USBDevice* device) {
  // Only the vendor is tested: a refused device from 0x046D takes the search below, is not found
  // and causes no reset.
  if (!IsAcceptedVendor(device->VendorID())) {
    ResetMice();
    return;
  }
  auto found = std::find_if(mice.begin(), mice.end(),
                            [&](intelliDevice* mouse) { return mouse->GetDevice() == device; });
  if (found == mice.end()) return;
  intelliDevice* mouse = *found;
  mice.erase(found);
  delete mouse;  // returns once its reader has ended
}

void usbRoster::ResetMice() {
  if (stopping) return;
  for (intelliDevice* mouse : mice) {
    mouse->GetDevice()->ControlTransfer(kSetProtocolRequestType, kSetProtocolRequest,
                                        kReportProtocol, 0, 0, nullptr);
  }
}

void usbRoster::Stop() {
  // Set before the base class stops, so that removals during the stop skip ResetMice.
  stopping = 1;
  USBRoster::Stop();
}
