// The USB backend for real hardware, over libusb-1.0: the devices the process may open, and their
// arrivals and removals as libusb's hot-plug support reports them.
//
// A host makes one, checks InitCheck, and hands it to platform::usb::SetBackend before the add-on
// starts. The backend must outlive the watch; devices handed to the kit stay usable until the kit
// deletes them, even after the backend itself has gone.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/usb/Backend.h"

namespace platform::usb {

class LibusbSession;

class LibusbBackend final : public Backend {
 public:
  LibusbBackend();
  ~LibusbBackend() override;
  LibusbBackend(const LibusbBackend&) = delete;
  LibusbBackend& operator=(const LibusbBackend&) = delete;

  // B_OK when libusb started. Otherwise every watch finds nothing, and InitError says why.
  status_t InitCheck() const;
  const std::string& InitError() const { return init_error_; }

  std::vector<std::unique_ptr<BackendDevice>> Watch(BusListener* listener) override;
  void Unwatch(BusListener* listener) override;

 private:
  void EndWatch();  // with watch_mutex_ held

  std::string init_error_;
  std::shared_ptr<LibusbSession> session_;

  std::mutex watch_mutex_;
  BusListener* listener_ = nullptr;
  bool hotplug_registered_ = false;
  int hotplug_handle_ = 0;
};

}  // namespace platform::usb
