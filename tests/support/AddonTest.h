// A started device on the test's simulated bus, with helpers to plug mice and read back what their
// reports became.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "intelliDriver/IntelliMouseUSBInputDevice.h"
#include "support/PlatformTest.h"

namespace testing_support {

class AddonTest : public PlatformTest {
 protected:
  void TearDown() override;

  // Creates the device (reading any settings file written before) and starts it.
  void StartDevice();
  void PlugMouse(const std::string& name, uint16 vendor_id = 0x045E);
  void Report(const std::string& name, std::vector<uint8> bytes);

  // The trace's event lines since the last Clear.
  std::vector<std::string> EventLines() const;

  std::unique_ptr<IntelliMouseUSBInputDevice> device;
};

// Summarises one event as EventSummaries does.

// The event lines of the text trace that a mouse's reader makes, at `when` (the test's start unless
// given): the pointer moved, the wheel turned, buttons went down or up, a key was typed.
std::string MoveLine(int32 x, int32 y, int32 buttons = 0, bigtime_t when = kTestStart);
std::string WheelLine(float delta, bigtime_t when = kTestStart);
std::string DownLine(int32 buttons, int32 clicks, bigtime_t when = kTestStart);
std::string UpLine(int32 buttons, bigtime_t when = kTestStart);
std::string KeyLine(char byte, bigtime_t when = kTestStart);

}  // namespace testing_support
