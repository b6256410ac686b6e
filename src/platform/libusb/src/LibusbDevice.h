// One USB device reached through libusb, as the kit's backend device.
//
// On a real machine the device may be in use by the kernel: a keyboard, a disk, the desktop's own
// mouse driver. So nothing here resets a device or unbinds a driver unless the device is being
// read: configurations are changed only when another one is asked for and no kernel driver holds
// an interface, and an interface is taken from its kernel driver only when a transfer first needs
// it, only when no other interface of the device has a kernel driver, and it is given back when
// the device is closed.
//
// An opened device has a libusb context of its own, whose events only the threads that wait for
// the device's transfers handle: a report wakes its reader and nobody else, and a reader that is
// busy (a button's shell command can run for seconds) holds up no other device and no hot-plug,
// which the session's context and thread handle.
#pragma once

#include <libusb.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/usb/Backend.h"

namespace platform::usb {

class InterruptPipe;
class LibusbSession;

// "001/002": bus and address, the device's name while it is plugged in.
std::string LibusbDeviceName(libusb_device* device);

class LibusbDevice final : public BackendDevice {
 public:
  // Takes a reference on `device` and reads its descriptors, which needs no access to it.
  LibusbDevice(std::shared_ptr<LibusbSession> session, libusb_device* device);
  // Ends every transfer still in flight, gives every interface taken back to its kernel driver and
  // closes the device.
  ~LibusbDevice() override;

  const std::string& Name() const override { return name_; }
  const DeviceDescriptor& Descriptor() const override { return descriptor_; }
  std::string Manufacturer() const override { return manufacturer_; }
  std::string Product() const override { return product_; }
  status_t Open() override;
  status_t SetConfiguration(uint32 index) override;
  status_t ControlTransfer(uint8 request_type, uint8 request, uint16 value, uint16 index,
                           uint16 length, void* data) override;
  status_t InterruptTransfer(uint8 endpoint, void* data, uint32 length,
                             uint32* actual_length) override;
  void CancelTransfers(uint8 endpoint) override;

 private:
  status_t ReadDescriptors();
  // The interface of the active configuration that holds `endpoint`, or -1.
  int InterfaceOfEndpoint(uint8 endpoint) const;
  // Claims the interface for this process, from its kernel driver if need be. Tried once: a
  // refusal stands for as long as the device stays open.
  status_t TakeInterface(int number);
  status_t ClaimFromKernel(int number);  // with interfaces_mutex_ held
  // Whether a kernel driver holds an interface of the active configuration other than `number`
  // (-1: any).
  bool KernelDriverHoldsAnInterfaceBut(int number) const;
  void GiveInterfacesBack();

  const std::shared_ptr<LibusbSession> session_;
  libusb_device* const device_;
  const std::string name_;
  DeviceDescriptor descriptor_;
  std::string manufacturer_;  // from sysfs; empty when it has none
  std::string product_;
  status_t descriptor_status_;

  libusb_context* context_ = nullptr;       // the device's own; set once, by Open
  libusb_device_handle* handle_ = nullptr;  // in context_; set once, by Open
  std::atomic<int> active_index_{-1};       // index into descriptor_.configurations

  std::mutex interfaces_mutex_;
  std::set<int> claimed_;
  std::set<int> detached_;  // interfaces whose kernel driver we unbound
  std::map<int, status_t> refused_;

  // Until CancelTransfers on the endpoint.
  status_t WaitForCancellation(uint8 endpoint);
  // B_CANCELED, once nothing of the cancelled endpoint is in flight. Lets go of `lock`.
  status_t EndCanceled(uint8 endpoint, std::unique_lock<std::mutex>& lock);

  std::mutex transfers_mutex_;
  std::condition_variable canceled_changed_;
  std::map<uint8, std::unique_ptr<InterruptPipe>> pipes_;  // by endpoint
  std::set<uint8> canceled_;
};

}  // namespace platform::usb
