// Scenario scripts: text in, commands or SCRIPT:LINE diagnostics out. Pure: nothing here touches
// the platform, so the whole script can be judged before anything runs.
#pragma once

#include <string_view>
#include <vector>

#include "script/commands.h"

namespace script {

struct ParsedScript {
  std::vector<Step> steps;
  std::vector<Diagnostic> errors;  // in line order; the steps are only to be run when this is empty
};

// Reads every line on its own: the words and values of each command.
ParsedScript ParseScript(std::string_view text);

// ParseScript, then, when every line reads well, CheckScript (script/checker.h) over the steps.
ParsedScript CompileScript(std::string_view text);

}  // namespace script
