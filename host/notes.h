// What the host says on standard error besides its errors, as -q and -v ask: a note or a warning
// (on by default, off with -q) or a detail (only with -v). Each is one line, "input_server: ...".
// Errors, which end the run, are said regardless and do not come here.
#pragma once

#include <string_view>

#include "options.h"

namespace notes {

void SetVerbosity(Verbosity verbosity);
// Any thread.
void Note(std::string_view text);
void Detail(std::string_view text);
// Something went wrong that the run survives: "input_server: warning: TEXT".
void Warning(std::string_view text);

}  // namespace notes
