#include "platform_setup.h"

#include "platform/BootDirectory.h"
#include "platform/Clock.h"
#include "platform/InputPreferences.h"
#include "platform/desktop/SimulatedDesktop.h"

PlatformSetup::PlatformSetup(const std::string& boot_directory, platform::usb::SimulatedBus& bus,
                             platform::Observer& observer, bool dry_run) {
  platform::SetBootDirectory(boot_directory);
  platform::UseVirtualClock(0);
  platform::ResetInputPreferences();
  platform::usb::SetBackend(&bus);
  platform::desktop::Desktop().SetDryRun(dry_run);
  platform::SetObserver(&observer);
}

PlatformSetup::~PlatformSetup() {
  platform::SetObserver(nullptr);
  platform::usb::SetBackend(nullptr);
  platform::ClearBootDirectory();
  platform::UseRealClock();
}
