/*
 * Owns the device pointer and puts each lifecycle call through one mutex. Load publishes a device
 * only after InitCheck succeeds; from then on WithDevice forwards calls to it until Unload deletes
 * it. Start, Stop and Control also pass on the name and cookie of the current registration, which
 * is asked for anew each time.
 */
#include "device_host.h"

#include <fmt/format.h>

#include "platform/control/RunningCommands.h"
#include "trace/trace_format.h"

namespace {

// Stop and Unload end the readers, which wait for any command a button of theirs runs: those are
// ended first, and no new one starts until the readers are gone.
class EndingCommands {
 public:
  EndingCommands() { platform::desktop::EndCommands(); }
  ~EndingCommands() { platform::desktop::AllowCommands(); }
  EndingCommands(const EndingCommands&) = delete;
  EndingCommands& operator=(const EndingCommands&) = delete;
};

}  // namespace

bool DeviceHost::Load(std::string& error) {
  std::lock_guard lock(mutex_);
  if (device_ != nullptr) {
    error = "the device is loaded already";
    return false;
  }
  BInputServerDevice* device = instantiate_();
  if (device == nullptr) {
    error = "instantiate_input_device returned no device";
    return false;
  }
  const status_t status = device->InitCheck();
  if (status != B_OK) {
    delete device;
    error =
        fmt::format("the device failed InitCheck ({}) and was dropped", trace::StatusName(status));
    return false;
  }
  device_ = device;
  return true;
}

bool DeviceHost::IsLoaded() const {
  std::lock_guard lock(mutex_);
  return device_ != nullptr;
}

bool DeviceHost::WithDevice(
    const std::function<void(BInputServerDevice&, const char*, void*)>& call) {
  // The lock is held through `call` and the mutex is not recursive, so neither `call` nor
  // `registered_` may come back into this DeviceHost on the same thread.
  std::lock_guard lock(mutex_);
  if (device_ == nullptr) return false;
  const std::optional<platform::RegisteredDevice> registered = registered_();
  const std::string name = registered ? registered->name : std::string();
  // With no registration the device still gets the call, with null for name and cookie.
  call(*device_, registered ? name.c_str() : nullptr, registered ? registered->cookie : nullptr);
  return true;
}

bool DeviceHost::Start() {
  return WithDevice([](BInputServerDevice& device, const char* name, void* cookie) {
    device.Start(name, cookie);
  });
}

bool DeviceHost::Stop() {
  // Commands are ended before the lock is asked for, so that a running command cannot keep this
  // thread waiting behind another call that holds the lock.
  EndingCommands ending;
  return WithDevice([](BInputServerDevice& device, const char* name, void* cookie) {
    device.Stop(name, cookie);
  });
}

bool DeviceHost::Shutdown() {
  return WithDevice(
      [](BInputServerDevice& device, const char*, void*) { device.SystemShuttingDown(); });
}

bool DeviceHost::Control(uint32 code) {
  return WithDevice([code](BInputServerDevice& device, const char* name, void* cookie) {
    BMessage message;  // the add-on does not look at it, but may rely on one being there
    device.Control(name, cookie, code, &message);
  });
}

bool DeviceHost::Unload() {
  // Declared first, so destroyed last: new commands are allowed again only after the device is
  // gone and the lock released.
  EndingCommands ending;
  std::lock_guard lock(mutex_);
  if (device_ == nullptr) return false;
  delete device_;
  device_ = nullptr;
  return true;
}
