/*
 * Points the platform's global boot directory, clock, bus and observer at one test's own, and
 * undoes that afterwards. A fixture that overrides SetUp calls this one first, and one that
 * overrides TearDown calls it last. The file helpers resolve platform paths, so they depend on the
 * boot directory set here.
 */
#include "support/PlatformTest.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "intelliDriver/IntelliMouseUSBInputDevice.h"
#include "platform/Clock.h"
#include "platform/InputPreferences.h"
#include "platform/control/Backends.h"
#include "platform/control/BootDirectory.h"
#include "platform/control/Clock.h"
#include "platform/control/Preferences.h"

namespace testing_support {
namespace {

// A path that does not resolve fails the test without ending it, and the caller goes on with an
// unusable path.
std::string Local(const std::string& path) {
  std::optional<std::string> local = platform::ResolvePath(path);
  EXPECT_TRUE(local.has_value()) << path;
  return local.value_or("/nonexistent");
}

}  // namespace

void PlatformTest::SetUp() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "scrollwick-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the pattern then holds the real directory name.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  boot_directory = pattern;
  std::filesystem::create_directories(boot_directory + "/home/config/settings");
  platform::SetBootDirectory(boot_directory);
  platform::UseVirtualClock(kTestStart);
  platform::ResetInputPreferences();
  platform::usb::SetBackend(&bus);
  platform::SetObserver(&recorder);
}

void PlatformTest::TearDown() {
  // The platform was given plain pointers to recorder and bus, so both are withdrawn before these
  // members are destroyed.
  platform::SetObserver(nullptr);
  platform::usb::SetBackend(nullptr);
  platform::ClearBootDirectory();
  platform::UseRealClock();
  std::error_code ignored;
  std::filesystem::remove_all(boot_directory, ignored);
}

void PlatformTest::WriteBootFile(const std::string& path, const std::string& content) {
  const std::string local = Local(path);
  std::filesystem::create_directories(std::filesystem::path(local).parent_path());
  std::ofstream(local, std::ios::binary | std::ios::trunc) << content;
}

void PlatformTest::WriteSettings(const std::string& content) {
  WriteBootFile(kSettingsPath, content);
}

void PlatformTest::RemoveBootFile(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(Local(path), ignored);
}

// A missing file reads as an empty string, just like an empty one.
std::string PlatformTest::ReadBootFile(const std::string& path) const {
  std::ifstream file(Local(path), std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

void PlatformTest::Advance(bigtime_t microseconds) {
  platform::AdvanceVirtualClock(microseconds);
}

}  // namespace testing_support
