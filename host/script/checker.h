// The rules a script must keep across its lines: the device is loaded before it is used, a bus
// device is plugged before it is used, an application runs before it is named, and the virtual
// clock stays within its range.
#pragma once

#include <vector>

#include "script/commands.h"

namespace script {

std::vector<Diagnostic> CheckScript(const std::vector<Step>& steps);

}  // namespace script
