// The platform as a host run sets it up: its boot directory, the clock (virtual from 0 for a
// script, the real one for live mode), the default preferences, the run's USB backend and desktop,
// and its observer. Put back as it was found when the run ends.
#pragma once

#include <string>

#include "platform/control/Observer.h"
#include "platform/desktop/DesktopBackend.h"
#include "platform/usb/Backend.h"

enum class ClockKind { kVirtual, kReal };

class PlatformSetup {
 public:
  PlatformSetup(const std::string& boot_directory, platform::usb::Backend& bus,
                platform::desktop::WindowManagerBackend& window_manager,
                platform::desktop::ProgramsBackend& programs, platform::Observer& observer,
                ClockKind clock);
  ~PlatformSetup();

  PlatformSetup(const PlatformSetup&) = delete;
  PlatformSetup& operator=(const PlatformSetup&) = delete;
};
