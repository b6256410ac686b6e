// A test's own platform: a fresh boot directory, a virtual clock, default preferences, an empty
// simulated bus and a recorder for every effect.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "platform/usb/SimulatedBus.h"
#include "support/RecordingObserver.h"

namespace testing_support {

// Where a test's virtual clock starts: far from 0, so the first press of any test is never within
// the click speed of another.
inline constexpr bigtime_t kTestStart = 1'000'000'000'000;

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes a file under the boot directory; `path` is a platform path such as "/boot/home/x".
  void WriteBootFile(const std::string& path, const std::string& content);
  void WriteSettings(const std::string& content);
  void RemoveBootFile(const std::string& path);
  std::string ReadBootFile(const std::string& path) const;

  // Moves the virtual clock on.
  void Advance(bigtime_t microseconds);

  platform::usb::SimulatedBus bus;
  RecordingObserver recorder;
  std::string boot_directory;
};

}  // namespace testing_support
