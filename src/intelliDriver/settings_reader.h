// The grammar of the button settings file, over any source of bytes.
//
// Five entries, by position, for buttons 0 to 4. Each is a code number as scanf's "%d" reads it and
// the whitespace after it ("%d\n"), then, for codes 8, 9 and 13, an argument line as fgets reads it
// into a 3000-byte buffer, its final line feed dropped. A number that cannot be read counts as 0
// and stays unread, so every later entry is 0 too.
#pragma once

#include <array>
#include <functional>

#include <sys/types.h>

#include "intelliDriver/action_codes.h"

class button_action;

// Fills `buffer` with up to `size` bytes and returns how many; 0 at the end, negative on error.
using SettingsSource = std::function<ssize_t(void* buffer, size_t size)>;

// Assigns all five records from the source. The caller holds the settings lock.
void AssignButtonsFromSettings(const SettingsSource& source,
                               const std::array<button_action*, kButtonCount>& actions);
