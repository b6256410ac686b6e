// What live mode says on standard error about the preferences file: each line it could not use,
// with the line (a note, so -q hides it), each value the add-on is told anew, and with -v where
// every value came from when the run starts.
#pragma once

#include <string>

#include "preference_updates.h"

namespace preference_notes {

// `shown_path` names the file for the user (the boot directory's path, not /boot). `at_start`:
// the first read, before the add-on is loaded.
void NoteUpdate(const preferences::Update& update, const preferences::FileRead& read,
                const std::string& shown_path, bool at_start);

// Where a value came from: "the default", "PATH:LINE" or the desktop's setting.
std::string Origin(const preferences::Told& told, const std::string& shown_path);

}  // namespace preference_notes
