// What the add-on is told when the preferences file is read: the values that changed, each set and
// then announced with its Control notice, as the input server announces a change of the system's
// mouse preferences.
//
// The commands are the scenario script's own (`pref`, `control`), so the live run both carries
// them out and records them as they are, and a replay tells the add-on the same.
#pragma once

#include <array>
#include <vector>

#include "desktop_reading.h"
#include "preferences_file.h"
#include "script/commands.h"

namespace preferences {

// One value as the add-on was told it, and where it came from.
struct Told {
  int64 value = 0;
  int line = 0;  // the file's line; 0 for the default or the desktop's value
  std::string desktop =
      {};  // the desktop's setting it came from; empty for the file or the default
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

// What a read gives: a missing file names nothing, so every value is the desktop's or the
// default and nothing is followed; one that cannot be read keeps every value and the follow
// choice, with a problem of line 0 that says so.
ParsedFile LayerOf(const FileRead& read);

// `previous` is what the add-on was told before. Each value is the file's where it gives one,
// else the followed desktop's where `desktop` has it, else the default; a value the file names but
// that cannot be read keeps the one before, whatever the desktop says. `always_acceleration`: the
// caller wants the add-on to re-read its settings file anyway (a SIGHUP), which the acceleration
// notice does. The update's problems are the layer's.
Update Apply(const Values& previous, const ParsedFile& file, const DesktopReading* desktop,
             bool always_acceleration);
// The file alone, with nothing followed.
Update Apply(const Values& previous, const FileRead& read, bool always_acceleration);

}  // namespace preferences
