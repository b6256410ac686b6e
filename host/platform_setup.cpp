/*
 * Installs process-wide platform state in the constructor and detaches it in the destructor, so
 * one object spans one run. The backends and the observer are passed on by address and not owned,
 * so they must outlive the object.
 */
#include "platform_setup.h"

#include "platform/Clock.h"
#include "platform/InputPreferences.h"
#include "platform/control/Backends.h"
#include "platform/control/BootDirectory.h"
#include "platform/control/Clock.h"
#include "platform/control/Preferences.h"
#include "platform/control/RunningCommands.h"

PlatformSetup::PlatformSetup(const std::string& boot_directory, platform::usb::Backend& bus,
                             platform::desktop::WindowManagerBackend& window_manager,
                             platform::desktop::ProgramsBackend& programs,
                             platform::Observer& observer, ClockKind clock) {
  platform::SetBootDirectory(boot_directory);
  if (clock == ClockKind::kVirtual) {
    platform::UseVirtualClock(0);
  } else {
    platform::UseRealClock();
  }
  platform::ResetInputPreferences();
  platform::usb::SetBackend(&bus);
  platform::desktop::SetWindowManagerBackend(&window_manager);
  platform::desktop::SetProgramsBackend(&programs);
  platform::desktop::AllowCommands();
  // Attached last and detached first, so the observer is not in place while the rest is being
  // switched.
  platform::SetObserver(&observer);
}

// Null pointers replace the run's own, so the platform keeps no address of an object about to go
// away.
PlatformSetup::~PlatformSetup() {
  platform::SetObserver(nullptr);
  platform::desktop::SetProgramsBackend(nullptr);
  platform::desktop::SetWindowManagerBackend(nullptr);
  platform::usb::SetBackend(nullptr);
  platform::ClearBootDirectory();
  platform::UseRealClock();
}
