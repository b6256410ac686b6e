/*
 * Works out each preference from the file, the desktop and the previous values, then turns the
 * differences into script commands. LayerOf makes a parsed file out of any read result, Compose
 * picks a source for each value, and Apply compares the outcome with what the add-on was told
 * before. Nothing is kept between calls: the caller passes the returned values as the previous
 * ones next time.
 */
#include "preference_updates.h"

#include <fmt/format.h>

#include "platform/InputServerDevice.h"

namespace preferences {
namespace {

// Acceleration leaves the switch for the final return, so every path returns a value. There is no
// default label, which lets a compiler that checks enum switches point out a preference added
// later.
script::PreferenceName ScriptName(platform::Preference which) {
  switch (which) {
    case platform::Preference::kClickSpeed:
      return script::PreferenceName::kClickSpeed;
    case platform::Preference::kMouseSpeed:
      return script::PreferenceName::kMouseSpeed;
    case platform::Preference::kMouseAcceleration:
      break;
  }
  return script::PreferenceName::kMouseAcceleration;
}

uint32 NoticeOf(platform::Preference which) {
  switch (which) {
    case platform::Preference::kClickSpeed:
      return B_CLICK_SPEED_CHANGED;
    case platform::Preference::kMouseSpeed:
      return B_MOUSE_SPEED_CHANGED;
    case platform::Preference::kMouseAcceleration:
      break;
  }
  return B_MOUSE_ACCELERATION_CHANGED;
}

// The enumerator is the array index, so its value must stay below the three entries of Values.
Told& ToldFor(Values& values, platform::Preference which) {
  return values[static_cast<size_t>(which)];
}

// What the file and the desktop make of each value, before comparing with what the add-on was
// told.
Values Compose(const Values& previous, const ParsedFile& file, const DesktopReading* desktop) {
  // Starting from a copy of the previous values is what lets the unreadable case below do nothing
  // and still keep value, line and origin.
  Values values = previous;
  for (const platform::Preference which : kReportOrder) {
    const Given& given = GivenFor(file, which);
    switch (given.kind) {
      case Given::Kind::kAbsent:
        if (desktop != nullptr && desktop->For(which)) {
          ToldFor(values, which) = {desktop->For(which)->value, 0, desktop->For(which)->origin};
        } else {
          ToldFor(values, which) = {DefaultOf(which), 0, ""};
        }
        break;
      case Given::Kind::kValue:
        ToldFor(values, which) = {given.value, given.line, ""};
        break;
      case Given::Kind::kUnreadable:
        break;
    }
  }
  return values;
}

}  // namespace

Values Defaults() {
  Values values;
  for (const platform::Preference which : kReportOrder)
    ToldFor(values, which) = {DefaultOf(which), 0, ""};
  return values;
}

// Searches through ScriptName instead of having a reverse switch, so the pairing of names is
// written down once.
platform::Preference PlatformPreference(script::PreferenceName name) {
  for (const platform::Preference which : kReportOrder) {
    if (ScriptName(which) == name) return which;
  }
  return platform::Preference::kMouseAcceleration;
}

const Told& ToldFor(const Values& values, platform::Preference which) {
  return values[static_cast<size_t>(which)];
}

ParsedFile LayerOf(const FileRead& read) {
  switch (read.kind) {
    case FileRead::Kind::kMissing:
      return {};
    case FileRead::Kind::kUnreadable: {
      ParsedFile kept;
      // Marking every value unreadable, not absent, makes Compose keep the previous ones; absent
      // would drop them to the desktop's or the default.
      for (Given& given : kept.given) given.kind = Given::Kind::kUnreadable;
      kept.follow.kind = Given::Kind::kUnreadable;
      kept.problems.push_back(
          {0, fmt::format("cannot be read ({}); every value stays as it was", read.error)});
      return kept;
    }
    case FileRead::Kind::kRead:
      break;
  }
  return Parse(read.text);
}

Update Apply(const Values& previous, const ParsedFile& file, const DesktopReading* desktop,
             bool always_acceleration) {
  Update update;
  update.values = Compose(previous, file, desktop);
  update.problems = file.problems;
  bool acceleration_told = false;
  for (const platform::Preference which : kReportOrder) {
    const Told& now = ToldFor(update.values, which);
    // A value that moved to another line but stayed the same is no change to the add-on.
    if (now.value == ToldFor(previous, which).value) continue;
    update.changed.push_back(which);
    // The value goes ahead of its notice, so an add-on that reads the preference on the notice
    // finds the new one.
    update.commands.emplace_back(script::SetPreference{ScriptName(which), now.value});
    update.commands.emplace_back(script::ControlDevice{NoticeOf(which)});
    acceleration_told = acceleration_told || which == platform::Preference::kMouseAcceleration;
  }
  // Skipped when the loop has already queued this notice, so it is sent once. With only the click
  // speed changed, the list is its pref, its control, then this one.
  if (always_acceleration && !acceleration_told) {
    update.commands.emplace_back(script::ControlDevice{B_MOUSE_ACCELERATION_CHANGED});
  }
  return update;
}

Update Apply(const Values& previous, const FileRead& read, bool always_acceleration) {
  return Apply(previous, LayerOf(read), nullptr, always_acceleration);
}

}  // namespace preferences
