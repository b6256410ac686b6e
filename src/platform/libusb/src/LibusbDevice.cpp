#include "LibusbDevice.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <vector>

#include <fmt/format.h>

#include "LibusbPipe.h"
#include "LibusbSession.h"
#include "LibusbTransfer.h"

namespace platform::usb {
namespace {

// A device that does not answer a control request within this long is treated as refusing it.
constexpr unsigned int kControlTimeoutMs = 1000;

constexpr uint8 kRecipientMask = 0x1f;

ConfigurationDescriptor Convert(const libusb_config_descriptor& config) {
  ConfigurationDescriptor configuration;
  configuration.value = config.bConfigurationValue;
  for (int i = 0; i < config.bNumInterfaces; ++i) {
    const libusb_interface& alternates = config.interface[i];
    if (alternates.num_altsetting < 1) continue;
    const libusb_interface_descriptor& setting = alternates.altsetting[0];
    InterfaceDescriptor interface;
    interface.number = setting.bInterfaceNumber;
    interface.interface_class = setting.bInterfaceClass;
    for (int e = 0; e < setting.bNumEndpoints; ++e) {
      const libusb_endpoint_descriptor& endpoint = setting.endpoint[e];
      interface.endpoints.push_back(
          {endpoint.bEndpointAddress, endpoint.bmAttributes, endpoint.wMaxPacketSize});
    }
    configuration.interfaces.push_back(std::move(interface));
  }
  return configuration;
}

// The same device as `device` (the same bus and address) in another context, referenced; null when
// it is not there any more.
libusb_device* SameDeviceIn(libusb_context* context, libusb_device* device) {
  libusb_device** devices = nullptr;
  const ssize_t count = libusb_get_device_list(context, &devices);
  libusb_device* same = nullptr;
  for (ssize_t i = 0; i < count && same == nullptr; ++i) {
    if (libusb_get_bus_number(devices[i]) == libusb_get_bus_number(device) &&
        libusb_get_device_address(devices[i]) == libusb_get_device_address(device)) {
      same = libusb_ref_device(devices[i]);
    }
  }
  if (count >= 0) libusb_free_device_list(devices, 1);
  return same;
}

// The kernel's name for the device in sysfs: "usb1" for a root hub, "1-2.4" behind one.
std::string SysfsName(libusb_device* device) {
  uint8 ports[8];
  const int depth = libusb_get_port_numbers(device, ports, sizeof ports);
  const int bus = libusb_get_bus_number(device);
  if (depth <= 0) return fmt::format("usb{}", bus);
  std::string name = fmt::format("{}-{}", bus, ports[0]);
  for (int i = 1; i < depth; ++i) name += fmt::format(".{}", ports[i]);
  return name;
}

// A string attribute of the device in sysfs, which anyone may read: the names come without
// opening the device, so a listing shows them for a device the user may not open.
std::string SysfsAttribute(const std::string& device, const char* attribute) {
  std::ifstream file(fmt::format("/sys/bus/usb/devices/{}/{}", device, attribute));
  std::string value;
  std::getline(file, value);
  return value;
}

}  // namespace

std::string LibusbDeviceName(libusb_device* device) {
  return fmt::format("{:03d}/{:03d}", libusb_get_bus_number(device),
                     libusb_get_device_address(device));
}

LibusbDevice::LibusbDevice(std::shared_ptr<LibusbSession> session, libusb_device* device)
    : session_(std::move(session)),
      device_(libusb_ref_device(device)),
      name_(LibusbDeviceName(device)) {
  descriptor_status_ = ReadDescriptors();
}

LibusbDevice::~LibusbDevice() {
  if (handle_ != nullptr) {
    pipes_.clear();
    GiveInterfacesBack();
    libusb_close(handle_);
    libusb_exit(context_);
  }
  libusb_unref_device(device_);
}

status_t LibusbDevice::ReadDescriptors() {
  libusb_device_descriptor device{};
  int result = libusb_get_device_descriptor(device_, &device);
  if (result != LIBUSB_SUCCESS) return StatusFromError(result);
  descriptor_.vendor_id = device.idVendor;
  descriptor_.product_id = device.idProduct;
  const std::string sysfs_name = SysfsName(device_);
  manufacturer_ = SysfsAttribute(sysfs_name, "manufacturer");
  product_ = SysfsAttribute(sysfs_name, "product");
  for (uint8 index = 0; index < device.bNumConfigurations; ++index) {
    libusb_config_descriptor* config = nullptr;
    result = libusb_get_config_descriptor(device_, index, &config);
    if (result != LIBUSB_SUCCESS) return StatusFromError(result);
    descriptor_.configurations.push_back(Convert(*config));
    libusb_free_config_descriptor(config);
  }
  return B_OK;
}

status_t LibusbDevice::Open() {
  std::lock_guard lock(interfaces_mutex_);
  if (handle_ != nullptr) return B_OK;
  if (descriptor_status_ != B_OK) return descriptor_status_;
  libusb_context* context = nullptr;
  int result = libusb_init(&context);
  if (result != LIBUSB_SUCCESS) return StatusFromError(result);
  libusb_device* same = SameDeviceIn(context, device_);
  result = same != nullptr ? libusb_open(same, &handle_) : LIBUSB_ERROR_NO_DEVICE;
  if (same != nullptr) libusb_unref_device(same);
  if (result != LIBUSB_SUCCESS) {
    handle_ = nullptr;
    libusb_exit(context);
    return StatusFromError(result);
  }
  context_ = context;
  int value = 0;
  if (libusb_get_configuration(handle_, &value) == LIBUSB_SUCCESS) {
    const auto& configurations = descriptor_.configurations;
    auto active =
        std::find_if(configurations.begin(), configurations.end(),
                     [&](const auto& configuration) { return configuration.value == value; });
    if (active != configurations.end())
      active_index_.store(static_cast<int>(active - configurations.begin()));
  }
  return B_OK;
}

status_t LibusbDevice::SetConfiguration(uint32 index) {
  if (index >= descriptor_.configurations.size()) return B_BAD_VALUE;
  if (handle_ == nullptr) return B_NO_INIT;
  const int wanted = descriptor_.configurations[index].value;
  int current = 0;
  const int result = libusb_get_configuration(handle_, &current);
  if (result != LIBUSB_SUCCESS) return StatusFromError(result);
  // Setting the active configuration again would make the kernel reset the device, and with it
  // every driver bound to it.
  if (current != wanted) {
    std::lock_guard lock(interfaces_mutex_);
    // A change unbinds every interface's driver: never done to a device the kernel is using.
    if (current != 0 && KernelDriverHoldsAnInterfaceBut(-1)) return B_NOT_ALLOWED;
    const int set = libusb_set_configuration(handle_, wanted);
    if (set != LIBUSB_SUCCESS) return StatusFromError(set);
  }
  active_index_.store(static_cast<int>(index));
  return B_OK;
}

int LibusbDevice::InterfaceOfEndpoint(uint8 endpoint) const {
  const int active = active_index_.load();
  if (active < 0) return -1;
  for (const auto& interface : descriptor_.configurations[active].interfaces) {
    for (const auto& candidate : interface.endpoints) {
      if (candidate.address == endpoint) return interface.number;
    }
  }
  return -1;
}

bool LibusbDevice::KernelDriverHoldsAnInterfaceBut(int number) const {
  const int active = active_index_.load();
  if (active < 0) return false;
  for (const auto& interface : descriptor_.configurations[active].interfaces) {
    if (interface.number == number) continue;
    if (libusb_kernel_driver_active(handle_, interface.number) == 1) return true;
  }
  return false;
}

status_t LibusbDevice::TakeInterface(int number) {
  std::lock_guard lock(interfaces_mutex_);
  if (claimed_.count(number) != 0) return B_OK;
  auto refused = refused_.find(number);
  if (refused != refused_.end()) return refused->second;
  const status_t status = ClaimFromKernel(number);
  if (status == B_OK) {
    claimed_.insert(number);
  } else {
    refused_.emplace(number, status);
  }
  return status;
}

status_t LibusbDevice::ClaimFromKernel(int number) {
  // A device that shares itself with other kernel drivers (a keyboard and mouse receiver, say)
  // stays with the kernel as a whole.
  if (KernelDriverHoldsAnInterfaceBut(number)) return B_NOT_ALLOWED;
  if (libusb_kernel_driver_active(handle_, number) == 1) {
    const int detached = libusb_detach_kernel_driver(handle_, number);
    if (detached != LIBUSB_SUCCESS) return StatusFromError(detached);
    detached_.insert(number);
  }
  const int claimed = libusb_claim_interface(handle_, number);
  if (claimed == LIBUSB_SUCCESS) return B_OK;
  if (detached_.erase(number) != 0) libusb_attach_kernel_driver(handle_, number);
  return StatusFromError(claimed);
}

void LibusbDevice::GiveInterfacesBack() {
  std::lock_guard lock(interfaces_mutex_);
  for (int number : claimed_) libusb_release_interface(handle_, number);
  claimed_.clear();
  // Fails harmlessly when the device has gone.
  for (int number : detached_) libusb_attach_kernel_driver(handle_, number);
  detached_.clear();
}

status_t LibusbDevice::ControlTransfer(uint8 request_type, uint8 request, uint16 value,
                                       uint16 index, uint16 length, void* data) {
  if (handle_ == nullptr) return B_NO_INIT;
  if (length > 0 && data == nullptr) return B_BAD_VALUE;
  // usbfs sends a request to an interface or endpoint only for the process that claimed it.
  int interface = -1;
  const uint8 recipient = request_type & kRecipientMask;
  if (recipient == LIBUSB_RECIPIENT_INTERFACE) interface = index & 0xff;
  if (recipient == LIBUSB_RECIPIENT_ENDPOINT) interface = InterfaceOfEndpoint(index & 0xff);
  if (interface >= 0) {
    const status_t taken = TakeInterface(interface);
    if (taken != B_OK) return taken;
  }

  const bool device_to_host = (request_type & LIBUSB_ENDPOINT_IN) != 0;
  std::vector<uint8> buffer(LIBUSB_CONTROL_SETUP_SIZE + length);
  libusb_fill_control_setup(buffer.data(), request_type, request, value, index, length);
  if (!device_to_host && length > 0) {
    std::memcpy(buffer.data() + LIBUSB_CONTROL_SETUP_SIZE, data, length);
  }
  LibusbTransfer transfer;
  transfer.PrepareControl(handle_, buffer.data(), kControlTimeoutMs);
  const int submitted = transfer.Submit();
  if (submitted != LIBUSB_SUCCESS) return StatusFromError(submitted);
  transfer.Wait(context_);
  const status_t status = StatusFromTransfer(transfer.Status());
  if (status == B_OK && device_to_host && length > 0) {
    std::memcpy(data, buffer.data() + LIBUSB_CONTROL_SETUP_SIZE,
                std::min<uint32>(length, transfer.ActualLength()));
  }
  return status;
}

status_t LibusbDevice::InterruptTransfer(uint8 endpoint, void* data, uint32 length,
                                         uint32* actual_length) {
  if (handle_ == nullptr) return B_NO_INIT;
  {
    std::unique_lock lock(transfers_mutex_);
    if (canceled_.count(endpoint) != 0) return EndCanceled(endpoint, lock);
  }
  // A device we may not take never sends us a report: the reader waits, at no cost, until it is
  // ended, rather than failing again and again.
  const int interface = InterfaceOfEndpoint(endpoint);
  if (interface >= 0 && TakeInterface(interface) != B_OK) return WaitForCancellation(endpoint);

  InterruptPipe* pipe = nullptr;
  std::unique_ptr<InterruptPipe> replaced;
  {
    // Made and cancelled under the same lock, so a cancellation either comes first and is seen
    // here, or finds the pipe.
    std::unique_lock lock(transfers_mutex_);
    if (canceled_.count(endpoint) != 0) return EndCanceled(endpoint, lock);
    auto& slot = pipes_[endpoint];
    if (slot && slot->Length() != length) replaced = std::move(slot);
    if (!slot) slot = std::make_unique<InterruptPipe>(context_, handle_, endpoint, length);
    pipe = slot.get();
  }
  replaced.reset();
  return pipe->Read(data, actual_length);
}

// The pipe's read, once cancelled, returns only when the device has given back every request.
status_t LibusbDevice::EndCanceled(uint8 endpoint, std::unique_lock<std::mutex>& lock) {
  auto pipe = pipes_.find(endpoint);
  if (pipe == pipes_.end()) return B_CANCELED;
  InterruptPipe* canceled = pipe->second.get();
  lock.unlock();
  return canceled->Read(nullptr, nullptr);
}

status_t LibusbDevice::WaitForCancellation(uint8 endpoint) {
  std::unique_lock lock(transfers_mutex_);
  canceled_changed_.wait(lock, [&] { return canceled_.count(endpoint) != 0; });
  return B_CANCELED;
}

void LibusbDevice::CancelTransfers(uint8 endpoint) {
  {
    std::lock_guard lock(transfers_mutex_);
    canceled_.insert(endpoint);
    auto pipe = pipes_.find(endpoint);
    if (pipe != pipes_.end()) pipe->second->Cancel();
  }
  canceled_changed_.notify_all();
}

}  // namespace platform::usb
