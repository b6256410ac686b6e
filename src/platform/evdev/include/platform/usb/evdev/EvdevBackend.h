// The USB Kit's backend over the kernel's input devices: every mouse the system knows, on any bus,
// found and watched through libudev and read through libevdev, each shown to the add-on as a USB
// wheel mouse with the input device's vendor and product.
//
// By default a mouse is only watched: the desktop keeps reading it as before. With Options::grab,
// each mouse that the roster reads is taken for this process alone from its first read on, and
// given back when it is released (stop, removal, the end of the process); a device the roster
// does not read is never taken, nor a node that can type. What a grabbed mouse sends that its
// reports cannot carry goes to Options::pass_through.
//
// A host makes one, checks InitCheck, and hands it to platform::usb::SetBackend before the add-on
// starts. The backend must outlive the watch; the devices it hands out do not need it.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/usb/Backend.h"
#include "platform/usb/evdev/EvdevDevice.h"

struct udev;

namespace platform::usb {

class EvdevBackend final : public Backend {
 public:
  using Options = EvdevOptions;

  explicit EvdevBackend(Options options = {});
  ~EvdevBackend() override;
  EvdevBackend(const EvdevBackend&) = delete;
  EvdevBackend& operator=(const EvdevBackend&) = delete;

  // B_OK when libudev started. Otherwise every watch finds nothing, and InitError says why.
  status_t InitCheck() const { return udev_ != nullptr ? B_OK : B_NO_INIT; }
  const std::string& InitError() const { return init_error_; }

  std::vector<std::unique_ptr<BackendDevice>> Watch(BusListener* listener) override;
  void Unwatch(BusListener* listener) override;

 private:
  class Monitor;

  const Options options_;
  std::string init_error_;
  udev* udev_ = nullptr;

  std::mutex watch_mutex_;
  BusListener* listener_ = nullptr;
  std::unique_ptr<Monitor> monitor_;  // while watching
};

}  // namespace platform::usb
