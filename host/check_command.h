// `input_server check [FILE]`: the settings file as the add-on reads it, and its traps.
#pragma once

#include <iosfwd>

#include "options.h"

// 0 when the file has no trap, 1 with warnings, 2 when it cannot be read.
int RunCheck(const Options& options, std::ostream& out, std::ostream& err);
