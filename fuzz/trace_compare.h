// Checks that a run's text trace and JSON trace describe the same effects: line for line the same
// kind, and every member of the JSON object spelled in the text line as the text form spells it.
// Along the way each JSON line must be ASCII and parse as an object, every text byte string must
// hold only code points up to 0xFF, every event must be well formed for its kind, and the reader
// threads started must all have ended.
#pragma once

#include <string_view>

namespace fuzzing {

// Aborts, saying where, on the first difference.
void CompareTraces(std::string_view text, std::string_view json);

}  // namespace fuzzing
