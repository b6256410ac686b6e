// Writing changed buttons into a settings file's bytes: each changed entry's own bytes are
// replaced, everything else is copied as it was. Entries the add-on does not read (after a word
// that is not a number, or past the end of a short file) are written where its reading stopped,
// so that what stood there is kept, after the fifth entry.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "settings_check.h"
#include "settings_document.h"

namespace settings_model {

// An entry as the application writes it: "13 Kind regards", "22".
std::string EntryBytes(const ButtonValue& value);

struct WrittenEntries {
  std::string text;
  // For each button, what writing it changes beyond its own entry.
  std::array<std::vector<std::string>, kButtonCount> notes;
  // For each button, why its change could not be written (it then is not).
  std::array<std::string, kButtonCount> refused;
};

// `file` and the checker's `reading` of it (or, for no file, an empty one with `missing`);
// `values` holds what every button is to do, `changed` which of them to write. An unchanged
// button whose entry has to be written all the same keeps the value in `values`.
WrittenEntries WriteEntries(std::string_view file, const settings_check::Report& reading,
                            bool missing, const std::array<ButtonValue, kButtonCount>& values,
                            const std::array<bool, kButtonCount>& changed);

}  // namespace settings_model
