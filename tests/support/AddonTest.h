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

  // The events since the last Clear, one short line each: "move X Y", "wheel DELTA",
  // "down BUTTONS CLICKS", "up BUTTONS", "key BYTE", or the what-code for anything else.
  std::vector<std::string> EventSummaries() const;
  // Names of reader threads started ("+NAME") and ended ("-NAME"), in order.
  std::vector<std::string> ThreadLines() const;

  std::unique_ptr<IntelliMouseUSBInputDevice> device;
};

// Summarises one event as EventSummaries does.
std::string Summarize(const BMessage& message);

}  // namespace testing_support
