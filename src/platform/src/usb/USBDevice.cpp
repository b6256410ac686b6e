// The kit's device objects: a thin layer over a backend device that reports every configuration
// and control request to the observer, whichever backend carries it.
#include <algorithm>

#include "platform/USBKit.h"
#include "platform/control/Observer.h"
#include "platform/usb/Backend.h"

using platform::usb::BackendDevice;

status_t USBEndpoint::InterruptTransfer(void* data, uint32 length, uint32* actual_length) const {
  uint32 actual = 0;
  const status_t status =
      device_->backend_->InterruptTransfer(descriptor_.address, data, length, &actual);
  // A failed transfer reports 0 bytes, whatever the backend wrote to `actual`.
  if (actual_length != nullptr) *actual_length = status == B_OK ? actual : 0;
  return status;
}

void USBEndpoint::CancelTransfers() const {
  device_->backend_->CancelTransfers(descriptor_.address);
}

USBInterface::USBInterface(USBDevice* device,
                           const platform::usb::InterfaceDescriptor& descriptor) {
  for (const auto& endpoint : descriptor.endpoints)
    endpoints_.push_back(USBEndpoint(device, endpoint));
}

// The pointer leads into this interface's own vector, so it must not outlive the interface. An
// index past the end gives null.
const USBEndpoint* USBInterface::EndpointAt(uint32 index) const {
  return index < endpoints_.size() ? &endpoints_[index] : nullptr;
}

USBConfiguration::USBConfiguration(USBDevice* device, uint32 index,
                                   const platform::usb::ConfigurationDescriptor& descriptor)
    : index_(index) {
  for (const auto& interface : descriptor.interfaces) {
    interfaces_.push_back(USBInterface(device, interface));
  }
}

const USBInterface* USBConfiguration::InterfaceAt(uint32 index) const {
  return index < interfaces_.size() ? &interfaces_[index] : nullptr;
}

// Opening goes through the member, so backend_ has to be initialized before init_status_, and
// declaration order decides that. The configurations are built from the descriptor even when Open
// fails; the failure is just kept in init_status_.
USBDevice::USBDevice(std::unique_ptr<BackendDevice> backend)
    : backend_(std::move(backend)), init_status_(backend_->Open()) {
  const auto& configurations = backend_->Descriptor().configurations;
  for (uint32 index = 0; index < configurations.size(); ++index) {
    // Allocated one by one, so a configuration keeps its address when the vector grows.
    // SetConfiguration identifies configurations by that address.
    configurations_.push_back(std::unique_ptr<USBConfiguration>(
        new USBConfiguration(this, index, configurations[index])));
  }
}

USBDevice::~USBDevice() = default;

uint16 USBDevice::VendorID() const {
  return backend_->Descriptor().vendor_id;
}
uint16 USBDevice::ProductID() const {
  return backend_->Descriptor().product_id;
}
const char* USBDevice::Name() const {
  // Points into the backend's string, so it is valid no longer than this device.
  return backend_->Name().c_str();
}

const USBConfiguration* USBDevice::ConfigurationAt(uint32 index) const {
  return index < configurations_.size() ? configurations_[index].get() : nullptr;
}

status_t USBDevice::SetConfiguration(const USBConfiguration* configuration) {
  // Looked up by address before it is dereferenced, so null or another device's configuration
  // gives B_BAD_VALUE. Such a call reaches neither the backend nor the observer.
  auto found = std::find_if(configurations_.begin(), configurations_.end(),
                            [&](const auto& owned) { return owned.get() == configuration; });
  if (found == configurations_.end()) return B_BAD_VALUE;
  const status_t status = backend_->SetConfiguration(configuration->index_);
  // A refused request leaves the earlier configuration active, but is observed with its status all
  // the same.
  if (status == B_OK) active_.store(configuration);
  platform::CurrentObserver().Observe(
      platform::effect::UsbConfiguration{backend_->Name(), configuration->index_, status});
  return status;
}

status_t USBDevice::ControlTransfer(uint8 request_type, uint8 request, uint16 value, uint16 index,
                                    uint16 length, void* data) const {
  const status_t status =
      backend_->ControlTransfer(request_type, request, value, index, length, data);
  platform::CurrentObserver().Observe(platform::effect::UsbControl{
      backend_->Name(), {request_type, request, value, index, length}, status});
  // The observer has received the backend's exact status, while the caller sees one error code:
  // B_DEV_NOT_READY from an unplugged device becomes B_ERROR.
  return status == B_OK ? B_OK : B_ERROR;
}
