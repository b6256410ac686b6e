#include "platform_setup.h"

#include "platform/BootDirectory.h"
#include "platform/Clock.h"
#include "platform/InputPreferences.h"
#include "platform/desktop/SimulatedDesktop.h"

PlatformSetup::PlatformSetup(const std::string& boot_directory, platform::usb::Backend& backend,
                             platform::Observer& observer, bool dry_run, ClockKind clock) {
  platform::SetBootDirectory(boot_directory);
  if (clock == ClockKind::kVirtual) {
    platform::UseVirtualClock(0);
  } else {
    platform::UseRealClock();
  }
  platform::ResetInputPreferences();
  platform::usb::SetBackend(&backend);
  platform::desktop::Desktop().SetDryRun(dry_run);
  platform::SetObserver(&observer);
}

PlatformSetup::~PlatformSetup() {
  platform::SetObserver(nullptr);
  platform::usb::SetBackend(nullptr);
  platform::ClearBootDirectory();
  platform::UseRealClock();
}
