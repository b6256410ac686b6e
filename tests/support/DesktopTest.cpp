/*
 * Installs the simulated desktop over the test platform, picks its effects out of the trace, and
 * lets button tests set up actions on a device that is constructed but not started here.
 */
#include "support/DesktopTest.h"

#include <cstring>
#include <mutex>
#include <string_view>

#include "intelliDriver/button_action.h"
#include "platform/control/Backends.h"

namespace testing_support {

void DesktopTest::SetUp() {
  PlatformTest::SetUp();
  desktop().Reset();
  desktop().SetDryRun(true);
  platform::desktop::SetDesktopBackend(&desktop());
}

void DesktopTest::TearDown() {
  platform::desktop::SetDesktopBackend(nullptr);
  desktop().Reset();
  PlatformTest::TearDown();
}

std::vector<std::string> DesktopTest::DesktopEffects() const {
  // Trace kinds are padded to ten characters; the blanks keep a longer word that starts the same
  // from matching.
  static constexpr std::string_view kPrefixes[] = {"system    ", "launch    ", "workspace ",
                                                   "minimize  ", "message   "};
  std::vector<std::string> effects;
  for (const std::string& line : recorder.Lines()) {
    for (std::string_view prefix : kPrefixes) {
      if (std::string_view(line).starts_with(prefix)) {
        effects.push_back(line);
        break;
      }
    }
  }
  return effects;
}

void ButtonDeviceTest::SetUp() {
  DesktopTest::SetUp();
  device = std::make_unique<IntelliMouseUSBInputDevice>();
  // Drops whatever building the device recorded, so a test sees only its own effects.
  recorder.Clear();
}

void ButtonDeviceTest::TearDown() {
  device.reset();
  DesktopTest::TearDown();
}

void ButtonDeviceTest::Assign(int index, int32 code, const std::string& text) {
  // Strictly less, because the copy below includes the terminating zero.
  ASSERT_LT(text.size(), kArgumentSize);
  std::lock_guard lock(device->SettingsLock());
  button_action& action = device->ActionAt(index);
  action.SetType(code);
  if (TakesArgument(code)) std::memcpy(action.Argument(), text.c_str(), text.size() + 1);
}

}  // namespace testing_support
