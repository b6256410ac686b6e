// The libusb context that finds devices and hears of their arrivals and removals, and the one
// thread that handles its events: every hot-plug callback runs there. Transfers are not its
// business: an opened device has a context of its own, whose events the threads waiting for its
// transfers handle (see LibusbDevice), so no report passes through this thread.
//
// The backend owns the session; each device it hands out keeps it alive too, because the kit
// deletes devices after the watch has ended and a device's libusb_device belongs to this context.
// The thread ends and is joined when the last owner lets go.
#pragma once

#include <libusb.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/usb/Backend.h"

namespace platform::usb {

class LibusbSession : public std::enable_shared_from_this<LibusbSession> {
 public:
  // Null, with the reason in `error`, when libusb cannot start (no usbfs, say).
  static std::shared_ptr<LibusbSession> Start(std::string& error);
  ~LibusbSession();
  LibusbSession(const LibusbSession&) = delete;
  LibusbSession& operator=(const LibusbSession&) = delete;

  libusb_context* Context() const { return context_; }

  // Hot-plug events go to `listener` until it is replaced; null drops them. Once this returns, the
  // previous listener is not called any more.
  void SetHotplugListener(BusListener* listener);
  // For libusb_hotplug_register_callback, with this session as its user data.
  static int LIBUSB_CALL HotplugEvent(libusb_context* context, libusb_device* device,
                                      libusb_hotplug_event event, void* session);

 private:
  explicit LibusbSession(libusb_context* context);
  void HandleEvents();

  libusb_context* const context_;
  std::atomic<bool> ending_{false};
  std::thread event_thread_;

  std::mutex listener_mutex_;
  BusListener* listener_ = nullptr;
};

}  // namespace platform::usb
