// Replays a scenario script as the host runs one: the script language's own parser and check, then
// the host's runner, on a simulated bus, with the add-on that is linked into the test as the
// device. A recorded session replays through exactly what `input_server FILE` would use.
#pragma once

#include <string>

#include "device_host.h"
#include "platform/usb/SimulatedBus.h"
#include "runner.h"
#include "support/RecordingObserver.h"

namespace testing_support {

class ScenarioReplay {
 public:
  // The device is addressed by what it registered with `observer`, as the host does.
  ScenarioReplay(platform::usb::SimulatedBus& bus, const RecordingObserver& observer);

  // Checks the whole script, then runs it to its end. A script error or a step that cannot be
  // done fails the test and returns false.
  bool Run(const std::string& script);

 private:
  DeviceHost device_;
  Runner runner_;
};

}  // namespace testing_support
