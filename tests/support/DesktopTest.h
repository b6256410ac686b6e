// A test's own desktop on top of its own platform: the simulated desktop installed, emptied before
// and after, with dry run on so that nothing a test reports is run unless the test asks for it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "intelliDriver/IntelliMouseUSBInputDevice.h"
#include "platform/desktop/SimulatedDesktop.h"
#include "support/PlatformTest.h"

namespace testing_support {

class DesktopTest : public PlatformTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  platform::desktop::SimulatedDesktop& desktop() { return platform::desktop::Desktop(); }
  // The effects on the desktop, in order: the trace's "system", "launch", "workspace",
  // "minimize" and "message" lines.
  std::vector<std::string> DesktopEffects() const;
};

// A device whose buttons a test assigns by hand, pressed and released directly.
class ButtonDeviceTest : public DesktopTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Gives a button its code and, for the argument-bearing codes, its text.
  void Assign(int index, int32 code, const std::string& text = "");
  void Press(int index) { device->do_button(index, kButtonPressed); }
  void Release(int index) { device->do_button(index, kButtonReleased); }

  std::unique_ptr<IntelliMouseUSBInputDevice> device;
};

}  // namespace testing_support
