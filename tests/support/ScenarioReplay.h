// Replays a recorded scenario script on a simulated bus, with a device object of the add-on for
// the lifecycle commands: the commands RecordingBackend and its callers write (load, start, stop,
// unload, advance, plug, unplug, report, fail), and comments.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "intelliDriver/IntelliMouseUSBInputDevice.h"
#include "platform/usb/SimulatedBus.h"

namespace testing_support {

class ScenarioReplay {
 public:
  explicit ScenarioReplay(platform::usb::SimulatedBus& bus) : bus_(bus) {}
  ~ScenarioReplay();

  // Runs every line in order. A line it cannot run fails the test and ends the run: false.
  bool Run(const std::string& script);

 private:
  bool RunLine(const std::vector<std::string>& words);
  bool PlugLine(const std::vector<std::string>& words);

  platform::usb::SimulatedBus& bus_;
  std::unique_ptr<IntelliMouseUSBInputDevice> device_;
};

}  // namespace testing_support
