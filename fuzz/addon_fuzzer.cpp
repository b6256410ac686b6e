// The whole add-on under fuzzing: its device object, made through instantiate_input_device, runs
// on the simulated bus and desktop (in dry-run mode) as the input's bytes say.
//
// The input is a settings file, a NUL, and a program (addon_program.h) of plugs, unplugs,
// reports, failing transfers, starts, stops, controls, settings rewrites, preferences, modifiers
// and desktop changes over four simulated mice. No NUL: the whole input is the settings file. An
// empty settings part leaves the file out.
//
// Besides crashes and sanitizer reports it checks, as effects happen, that every enqueued message
// is well formed for its kind and every file written lies in the boot directory; after each step,
// that exactly the mice being read have a reader; and at the end, that every reader started has
// ended and nothing but the add-on's own files is left in the boot directory.
//
// Every input starts from the same state: a boot directory without a settings file, the virtual
// clock at 0, the default preferences, an empty desktop and bus, and the add-on's click counter at
// rest.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <set>
#include <string>

#include <stdlib.h>

#include "addon_observer.h"
#include "addon_program.h"
#include "fuzz_check.h"
#include "intelliDevice/intelliDevice.h"
#include "intelliDriver/IntelliMouseUSBInputDevice.h"
#include "intelliDriver/button_action.h"
#include "platform/control/Backends.h"
#include "platform/control/BootDirectory.h"
#include "platform/control/Clock.h"
#include "platform/control/Preferences.h"
#include "platform/control/Threads.h"
#include "platform/desktop/SimulatedDesktop.h"
#include "platform/usb/SimulatedBus.h"

namespace fs = std::filesystem;
using fuzzing::Require;

namespace {

// A directory of the fuzzer's own, holding only the boot directory.
fs::path sandbox;

fs::path BootPath() {
  return sandbox / "boot";
}

fs::path SettingsPath() {
  return BootPath() / "home/config/settings/intelliMouse";
}

// The boot directory's folders stay from one input to the next; CheckFilesLeft makes sure nothing
// else does. The log is emptied by every device that opens it.
void FreshBootDirectory() {
  fs::create_directories(SettingsPath().parent_path());
  fs::remove(SettingsPath());
}

// The click counter is the add-on's own and outlives its device. A press at the lowest click
// speed starts a new count whatever came before, so every input finds it the same.
void SettleClickCounter() {
  platform::SetPreference(platform::Preference::kClickSpeed, std::numeric_limits<bigtime_t>::min());
  {
    IntelliMouseUSBInputDevice device;
    {
      std::lock_guard lock(device.SettingsLock());
      device.ActionAt(0).SetType(ACTION_PRIMARY_BUTTON);
    }
    device.do_button(0, kButtonPressed);
    device.do_button(0, kButtonReleased);
  }
  platform::ResetInputPreferences();
}

void ResetPlatform() {
  platform::SetObserver(nullptr);
  FreshBootDirectory();
  platform::SetBootDirectory(BootPath().string());
  platform::UseVirtualClock(0);
  platform::ResetInputPreferences();
  SettleClickCounter();
}

// Nothing but the folders the boot directory starts with, the settings file, the log, and the
// platform's link "boot" to "/", by which links to "/boot/..." inside it stay inside it.
void CheckFilesLeft() {
  static const std::set<std::string> kAllowed = {"home", "home/config", "home/config/settings",
                                                 "home/config/settings/intelliMouse",
                                                 "home/intelli.log"};
  for (const auto& entry : fs::directory_iterator(sandbox)) {
    Require(entry.path() == BootPath(),
            "a file beside the boot directory: " + entry.path().string());
  }
  for (const auto& entry : fs::recursive_directory_iterator(BootPath())) {
    const std::string relative = entry.path().lexically_relative(BootPath()).string();
    if (relative == "boot" && entry.is_symlink() && fs::read_symlink(entry.path()) == "/") continue;
    Require(kAllowed.count(relative) != 0, "an unexpected file in the boot directory: " + relative);
  }
}

void RemoveSandbox() {
  std::error_code ignored;
  fs::remove_all(sandbox, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (fs::temp_directory_path() / "addon_fuzzer-XXXXXX").string();
  Require(mkdtemp(pattern.data()) != nullptr, "cannot make a temporary directory");
  sandbox = pattern;
  std::atexit(RemoveSandbox);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResetPlatform();
  platform::usb::SimulatedBus bus;
  platform::usb::SetBackend(&bus);
  platform::desktop::SimulatedDesktop desktop;
  desktop.SetDryRun(true);
  platform::desktop::SetDesktopBackend(&desktop);
  fuzzing::AddonObserver observer(BootPath().string());
  platform::SetObserver(&observer);

  const auto* separator = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t settings_size = separator ? static_cast<size_t>(separator - data) : size;
  if (settings_size > 0) {
    std::ofstream(SettingsPath(), std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(settings_size));
  }
  {
    fuzzing::AddonProgram program(bus, desktop, observer);
    program.Load();
    if (separator) program.Run(separator + 1, size - settings_size - 1);
  }

  Require(observer.RunningThreads() == 0 && platform::CountLiveThreads() == 0,
          "a reader thread outlived the device");
  Require(intelliDevice::count == 0, "a mouse outlived the device");
  CheckFilesLeft();
  platform::SetObserver(nullptr);
  platform::desktop::SetDesktopBackend(nullptr);
  platform::usb::SetBackend(nullptr);
  return 0;
}
