// Live mode's word on mice plugged in while it runs: a backend in front of the real bus that
// wraps each device arriving by hot-plug, so that when the roster opens it the user is told of a
// wheel mouse that cannot be opened (with the fix) and, with -v, of every device and what the
// roster makes of it. Devices present at the start are not wrapped: live mode has looked at them
// before it started (live_notes.h).
#pragma once

#include <memory>
#include <vector>

#include "device_verdict.h"
#include "platform/usb/Backend.h"

class WrappingRelay;

class NotingBackend final : public platform::usb::Backend {
 public:
  // `permission_fix` is the bus's (device_verdict.h).
  NotingBackend(platform::usb::Backend& inner, const char* permission_fix = kPermissionFix);
  ~NotingBackend() override;

  std::vector<std::unique_ptr<platform::usb::BackendDevice>> Watch(
      platform::usb::BusListener* listener) override;
  void Unwatch(platform::usb::BusListener* listener) override;

  NotingBackend(const NotingBackend&) = delete;
  NotingBackend& operator=(const NotingBackend&) = delete;

 private:
  platform::usb::Backend& inner_;
  const std::unique_ptr<WrappingRelay> relay_;
};
