// `input_server check`'s part for the host's preferences file: each value as live mode would
// start with it and where it came from, then a warning for each line it cannot use.
#pragma once

#include <iosfwd>
#include <string>

#include "options.h"
#include "preferences_file.h"

namespace preferences_check {

// `shown` names the file. 0 when every line is used (or the file is missing and `missing_is_fine`:
// every value is then its default), 1 with warnings, 2 when it cannot be read.
int Check(const std::string& shown, const preferences::FileRead& read, bool missing_is_fine,
          Verbosity verbosity, std::ostream& out, std::ostream& err);

}  // namespace preferences_check
