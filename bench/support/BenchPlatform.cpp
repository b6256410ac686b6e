/*
 * Builds a temporary boot directory and sets the platform's clock, preferences and USB backend for
 * one run, then removes the directory and detaches the backend on destruction. These settings go
 * through free functions, and the destructor clears them whoever set them last, so the lifetimes
 * of two instances should not overlap.
 */
#include "support/BenchPlatform.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "intelliDriver/IntelliMouseUSBInputDevice.h"
#include "platform/Clock.h"
#include "platform/InputPreferences.h"
#include "platform/control/Backends.h"
#include "platform/control/BootDirectory.h"
#include "platform/control/Clock.h"
#include "platform/control/Preferences.h"

namespace bench {

BenchPlatform::BenchPlatform(int32 mouse_speed, bool with_home) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "scrollwick-bench-XXXXXX").string();
  // mkdtemp overwrites the six X's in place, so afterwards `pattern` holds the directory's real
  // name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
  boot_directory_ = pattern;
  if (with_home) std::filesystem::create_directories(boot_directory_ + "/home/config/settings");
  platform::SetBootDirectory(boot_directory_);
  platform::UseRealClock();
  platform::ResetInputPreferences();
  platform::SetPreference(platform::Preference::kMouseSpeed, mouse_speed);
  platform::usb::SetBackend(&bus_);
}

BenchPlatform::~BenchPlatform() {
  // Detached first: bus_ is destroyed right after this body and must not remain the backend.
  platform::usb::SetBackend(nullptr);
  platform::ClearBootDirectory();
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(boot_directory_, ignored);
}

void BenchPlatform::WriteSettings(const std::string& content) const {
  const std::optional<std::string> local = platform::ResolvePath(kSettingsPath);
  if (!local) throw std::runtime_error("no boot directory for the settings file");
  const std::filesystem::path path(*local);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << content;
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace bench
