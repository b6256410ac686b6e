// A scenario run in process as the host runs one: the add-on module, a fresh temporary boot
// directory, the simulated bus and desktop in dry-run mode, the device holder and the runner,
// with the trace written in both forms at once.
#pragma once

#include <string>
#include <vector>

#include "addon_module.h"
#include "platform/control/Observer.h"
#include "runner.h"
#include "script/commands.h"

namespace fuzzing {

struct ScenarioTraces {
  Runner::Result result;
  std::string text;
  std::string json;
};

// Runs the steps with every effect going to `observer`.
Runner::Result RunScenario(const AddonModule& module, const std::vector<script::Step>& steps,
                           platform::Observer& observer);

// Runs the steps with every effect written to a text trace and to a JSON trace, line for line in
// the same order.
ScenarioTraces RunTracedScenario(const AddonModule& module, const std::vector<script::Step>& steps);

}  // namespace fuzzing
