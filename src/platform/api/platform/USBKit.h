// The USB Kit: USB devices as objects, and a roster that is told when they come and go.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "platform/SupportDefs.h"
#include "platform/usb/Descriptors.h"

class USBDevice;
class USBInterface;

// The kit's own machinery, which the add-on never sees inside.
namespace platform::usb {
class BackendDevice;
class RosterCore;
}  // namespace platform::usb

class USBEndpoint {
 public:
  bool IsInterrupt() const { return descriptor_.IsInterrupt(); }
  bool IsBulk() const { return descriptor_.IsBulk(); }
  bool IsInput() const { return descriptor_.IsInput(); }
  bool IsOutput() const { return !descriptor_.IsInput(); }
  uint16 MaxPacketSize() const { return descriptor_.max_packet_size; }
  uint8 Address() const { return descriptor_.address; }

  // Waits until the device sends the next report and fills `data`. B_OK or an error; the byte count
  // goes to `actual_length` when one is given.
  status_t InterruptTransfer(void* data, uint32 length, uint32* actual_length = nullptr) const;
  // Wakes a thread waiting in InterruptTransfer on this endpoint; that transfer and every later one
  // return B_CANCELED. Any thread.
  void CancelTransfers() const;

 private:
  friend class USBInterface;
  USBEndpoint(USBDevice* device, const platform::usb::EndpointDescriptor& descriptor)
      : device_(device), descriptor_(descriptor) {}

  USBDevice* device_;
  platform::usb::EndpointDescriptor descriptor_;
};

class USBInterface {
 public:
  uint32 CountEndpoints() const { return static_cast<uint32>(endpoints_.size()); }
  const USBEndpoint* EndpointAt(uint32 index) const;

 private:
  friend class USBConfiguration;
  USBInterface(USBDevice* device, const platform::usb::InterfaceDescriptor& descriptor);

  std::vector<USBEndpoint> endpoints_;
};

class USBConfiguration {
 public:
  uint32 CountInterfaces() const { return static_cast<uint32>(interfaces_.size()); }
  const USBInterface* InterfaceAt(uint32 index) const;

 private:
  friend class USBDevice;
  USBConfiguration(USBDevice* device, uint32 index,
                   const platform::usb::ConfigurationDescriptor& descriptor);

  uint32 index_;
  std::vector<USBInterface> interfaces_;
};

class USBDevice {
 public:
  ~USBDevice();
  USBDevice(const USBDevice&) = delete;
  USBDevice& operator=(const USBDevice&) = delete;

  status_t InitCheck() const { return init_status_; }
  uint16 VendorID() const;
  uint16 ProductID() const;
  const char* Name() const;

  uint32 CountConfigurations() const { return static_cast<uint32>(configurations_.size()); }
  const USBConfiguration* ConfigurationAt(uint32 index) const;
  // B_OK makes `configuration` (one of this device's) the active one.
  status_t SetConfiguration(const USBConfiguration* configuration);
  const USBConfiguration* ActiveConfiguration() const { return active_.load(); }

  // A control request on endpoint 0; B_OK or B_ERROR.
  status_t ControlTransfer(uint8 request_type, uint8 request, uint16 value, uint16 index,
                           uint16 length, void* data) const;

 private:
  friend class USBEndpoint;
  friend class platform::usb::RosterCore;
  explicit USBDevice(std::unique_ptr<platform::usb::BackendDevice> backend);

  std::unique_ptr<platform::usb::BackendDevice> backend_;
  status_t init_status_;
  std::vector<std::unique_ptr<USBConfiguration>> configurations_;
  std::atomic<const USBConfiguration*> active_{nullptr};
};

// Watches the bus for a subclass. Start reports every device present on the calling thread before
// it returns; later arrivals and removals come on the kit's own thread. DeviceAdded and
// DeviceRemoved never overlap: the kit holds one lock across each call.
class USBRoster {
 public:
  USBRoster();
  virtual ~USBRoster();
  USBRoster(const USBRoster&) = delete;
  USBRoster& operator=(const USBRoster&) = delete;

  // B_OK keeps the device, and its removal is reported later; anything else deletes it at once.
  virtual status_t DeviceAdded(USBDevice* device) = 0;
  // The device has gone, or the roster is stopping. The kit deletes it when this returns.
  virtual void DeviceRemoved(USBDevice* device) = 0;

  // A second Start does nothing.
  void Start();
  // Reports every held device as removed on the calling thread, then ends the watch. Does nothing
  // when not started.
  void Stop();

 private:
  std::unique_ptr<platform::usb::RosterCore> core_;
};
