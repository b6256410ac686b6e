// The platform as a host run sets it up: its boot directory, a virtual clock from 0, the default
// preferences, its own simulated bus, its observer and the desktop's dry-run switch. Put back as it
// was found when the run ends.
#pragma once

#include <string>

#include "platform/Observer.h"
#include "platform/usb/SimulatedBus.h"

class PlatformSetup {
 public:
  PlatformSetup(const std::string& boot_directory, platform::usb::SimulatedBus& bus,
                platform::Observer& observer, bool dry_run);
  ~PlatformSetup();

  PlatformSetup(const PlatformSetup&) = delete;
  PlatformSetup& operator=(const PlatformSetup&) = delete;
};
