// The host's side of the input preferences: the values the queries in platform/InputPreferences.h
// report, failures of those queries, and the modifier keys held.
#pragma once

#include "platform/SupportDefs.h"

namespace platform {

enum class Preference { kClickSpeed, kMouseSpeed, kMouseAcceleration };

inline constexpr bigtime_t kDefaultClickSpeed = 500000;
inline constexpr int32 kDefaultMouseSpeed = 65536;
inline constexpr int32 kDefaultMouseAcceleration = 65536;

// Sets the value a preference query reports; clears a failure set for it.
void SetPreference(Preference which, int64 value);
// Makes the query for a preference fail until the next SetPreference for it.
void FailPreference(Preference which);
void SetModifiers(uint32 mask);
// Back to the defaults above, no failures, no modifier held.
void ResetInputPreferences();

}  // namespace platform
