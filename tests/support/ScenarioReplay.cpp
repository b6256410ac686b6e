/*
 * Replays a script against the add-on's own entry point on a test's bus, and reports parse errors
 * and failed steps as test failures that carry the script's line number.
 */
#include "support/ScenarioReplay.h"

#include <gtest/gtest.h>

#include "platform/desktop/SimulatedDesktop.h"
#include "script/parser.h"

// The add-on's entry point, linked into the test with the rest of its code.
extern "C" BInputServerDevice* instantiate_input_device();

namespace testing_support {

ScenarioReplay::ScenarioReplay(platform::usb::SimulatedBus& bus, const RecordingObserver& observer)
    : device_(&instantiate_input_device,
              [&observer]() -> std::optional<platform::RegisteredDevice> {
                // Asks the observer anew on each call and takes the latest registration, or
                // nothing before the first. The observer is captured by reference and must outlive
                // this object.
                const std::vector<platform::RegisteredDevice> registered = observer.Registrations();
                if (registered.empty()) return std::nullopt;
                return registered.back();
              }),
      runner_(bus, platform::desktop::Desktop(), device_) {}

bool ScenarioReplay::Run(const std::string& script) {
  const script::ParsedScript parsed = script::CompileScript(script);
  // Reports every parse error before giving up, and no step runs if there was one.
  for (const script::Diagnostic& error : parsed.errors) {
    ADD_FAILURE() << "line " << error.line << ": " << error.message;
  }
  if (!parsed.errors.empty()) return false;
  const Runner::Result result = runner_.Run(parsed.steps);
  if (result.outcome != Runner::Outcome::kCompleted) {
    ADD_FAILURE() << "line " << result.line << ": " << result.message;
    return false;
  }
  return true;
}

}  // namespace testing_support
