/*
 * Lists USB devices through a libusb session and directs arrivals and removals to one listener at
 * a time. Watch replaces an earlier watch, and Unwatch and the destructor finish it through
 * EndWatch, all under watch_mutex_. The session is shared with the devices handed out, so it can
 * outlive the backend.
 */
#include "platform/usb/libusb/LibusbBackend.h"

#include <libusb.h>

#include "LibusbDevice.h"
#include "LibusbSession.h"

namespace platform::usb {

// init_error_ is declared before session_, so it is already constructed when Start receives it.
LibusbBackend::LibusbBackend() : session_(LibusbSession::Start(init_error_)) {}

LibusbBackend::~LibusbBackend() {
  std::lock_guard lock(watch_mutex_);
  EndWatch();
}

status_t LibusbBackend::InitCheck() const {
  return session_ ? B_OK : B_NO_INIT;
}

std::vector<std::unique_ptr<BackendDevice>> LibusbBackend::Watch(BusListener* listener) {
  std::lock_guard lock(watch_mutex_);
  std::vector<std::unique_ptr<BackendDevice>> present;
  if (!session_) return present;
  EndWatch();
  listener_ = listener;
  session_->SetHotplugListener(listener);
  // Hot-plug first, then the list: a device that arrives in between is reported twice, which the
  // kit expects, rather than not at all.
  if (libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) != 0) {
    hotplug_registered_ =
        libusb_hotplug_register_callback(
            session_->Context(),
            static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED |
                                              LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT),
            static_cast<libusb_hotplug_flag>(0), LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
            LIBUSB_HOTPLUG_MATCH_ANY, &LibusbSession::HotplugEvent, session_.get(),
            &hotplug_handle_) == LIBUSB_SUCCESS;
  }
  libusb_device** devices = nullptr;
  const ssize_t count = libusb_get_device_list(session_->Context(), &devices);
  for (ssize_t i = 0; i < count; ++i) {
    present.push_back(std::make_unique<LibusbDevice>(session_, devices[i]));
  }
  // The 1 also drops the list's reference to each device; the LibusbDevice objects hold references
  // of their own.
  if (count >= 0) libusb_free_device_list(devices, 1);
  return present;
}

void LibusbBackend::Unwatch(BusListener* listener) {
  std::lock_guard lock(watch_mutex_);
  // A listener that has since been replaced must not end its successor's watch.
  if (listener_ == listener) EndWatch();
}

void LibusbBackend::EndWatch() {
  if (!session_) return;
  if (hotplug_registered_) {
    libusb_hotplug_deregister_callback(session_->Context(), hotplug_handle_);
    hotplug_registered_ = false;
  }
  // A callback already under way finishes before this returns; later ones find no listener.
  session_->SetHotplugListener(nullptr);
  listener_ = nullptr;
}

}  // namespace platform::usb
