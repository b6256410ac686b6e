// The roster of wheel mice: decides which USB devices are mice, keeps one reader per mouse and
// drops it when the mouse goes away.
#pragma once

#include <atomic>
#include <vector>

#include "platform/USBKit.h"
#include "usbRoster/mouse_rules.h"

class IntelliMouseUSBInputDevice;
class intelliDevice;

class usbRoster : public USBRoster {
 public:
  explicit usbRoster(IntelliMouseUSBInputDevice* owner);
  ~usbRoster() override;

  status_t DeviceAdded(USBDevice* device) override;
  void DeviceRemoved(USBDevice* device) override;

  // Sends SET_PROTOCOL to every listed mouse again, unless the roster was ever stopped.
  void ResetMice();
  void Stop();

  // The accepted mice, in order of acceptance. Only inside the kit's callbacks or when not started.
  const std::vector<intelliDevice*>& Mice() const { return mice; }

 private:
  std::vector<intelliDevice*> mice;
  IntelliMouseUSBInputDevice* owner;
  std::atomic<int32> stopping;  // written by Stop, read on the kit's thread
};
