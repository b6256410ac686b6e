// The contract between the USB Kit and a bus backend (the simulated bus, libusb, ...).
//
// A backend finds devices and moves bytes; everything the add-on relies on about callbacks (which
// thread, one lock across each, deletion after removal) is the kit's job, so a backend stays small.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/SupportDefs.h"
#include "platform/usb/Descriptors.h"

namespace platform::usb {

// One device as a backend sees it. The kit owns it from the moment the backend hands it over and
// destroys it after the roster has been told of its removal. All methods may be called from any
// thread; a control transfer must be able to run while another thread waits in InterruptTransfer.
class BackendDevice {
 public:
  virtual ~BackendDevice() = default;

  // A stable name for traces, unique on its bus while the device is present.
  virtual const std::string& Name() const = 0;
  virtual const DeviceDescriptor& Descriptor() const = 0;
  // The device's own names, where the backend can read them without opening the device (so a
  // listing shows them for one the user may not open); empty otherwise.
  virtual std::string Manufacturer() const { return {}; }
  virtual std::string Product() const { return {}; }
  // B_OK when the device could be opened for use.
  virtual status_t Open() = 0;
  // Makes configurations[index] active.
  virtual status_t SetConfiguration(uint32 index) = 0;
  virtual status_t ControlTransfer(uint8 request_type, uint8 request, uint16 value, uint16 index,
                                   uint16 length, void* data) = 0;
  // Waits for the next transfer on the endpoint to complete and stores its byte count. Returns
  // B_CANCELED at once after CancelTransfers on that endpoint, and at any later call.
  virtual status_t InterruptTransfer(uint8 endpoint, void* data, uint32 length,
                                     uint32* actual_length) = 0;
  virtual void CancelTransfers(uint8 endpoint) = 0;
};

// The kit's side of a watch. Calls may come from any thread, including from inside a backend's own
// event handling, so they only queue and never call back into the backend.
class BusListener {
 public:
  virtual ~BusListener() = default;
  virtual void DeviceArrived(std::unique_ptr<BackendDevice> device) = 0;
  virtual void DeviceLeft(const std::string& name) = 0;
  // Blocks until everything reported so far has reached the roster and its callback has returned;
  // false when that took longer than `wait`.
  virtual bool WaitUntilDelivered(std::chrono::milliseconds wait) = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;
  // Starts reporting arrivals and removals to `listener` and returns the devices present now. A
  // backend serves one watch at a time.
  virtual std::vector<std::unique_ptr<BackendDevice>> Watch(BusListener* listener) = 0;
  // Ends the watch; once it returns, the listener is never called again.
  virtual void Unwatch(BusListener* listener) = 0;
  // Called on the watching thread once the roster's callback has returned for a device that Watch
  // returned (by its Name), before the next one is offered. A backend whose runs must repeat
  // exactly waits here until the work started for the device (its reader) has settled.
  virtual void Offered(const std::string& /*name*/) {}
};

// The backend USBRoster::Start watches, as the host installed it (platform/control/Backends.h).
// With none installed the kit watches an empty bus: no device ever arrives.
Backend& CurrentBackend();

}  // namespace platform::usb
