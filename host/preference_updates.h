// What the add-on is told when the preferences file is read: the values that changed, each set and
// then announced with its Control notice, as the input server announces a change of the system's
// mouse preferences.
//
// The commands are the scenario script's own (`pref`, `control`), so the live run both carries
// them out and records them as they are, and a replay tells the add-on the same.
#pragma once

#include <array>
#include <vector>

#include "preferences_file.h"
#include "script/commands.h"

namespace preferences {

// One value as the add-on was told it, and where it came from.
struct Told {
  int64 value = 0;
  int line = 0;  // the file's line; 0 for the default
  friend bool operator==(const Told&, const Told&) = default;
};
using Values = std::array<Told, 3>;  // by the index of platform::Preference

Values Defaults();
platform::Preference PlatformPreference(script::PreferenceName name);
const Told& ToldFor(const Values& values, platform::Preference which);

struct Update {
  Values values;  // after the update
  // For each value that changed, in kReportOrder: its `pref` and its `control`. With
  // `always_acceleration`, a `control 9` ends the list even when the acceleration stayed.
  std::vector<script::Command> commands;
  std::vector<platform::Preference> changed;  // in kReportOrder
  std::vector<Problem> problems;              // of the file, and of reading it (line 0)
};

// `previous` is what the add-on was told before. A missing file gives every default; a file that
// cannot be read keeps every value; a value the file names but that cannot be read keeps its own.
// `always_acceleration`: the caller wants the add-on to re-read its settings file anyway (a
// SIGHUP), which the acceleration notice does.
Update Apply(const Values& previous, const FileRead& read, bool always_acceleration);

}  // namespace preferences
