// The user's mouse preferences and the modifier keys, as the input server knows them.
//
// The values are the host's: it sets them, and it can make a query fail, in which case the query
// leaves the caller's variable untouched.
#pragma once

#include "platform/SupportDefs.h"

enum {
  B_SHIFT_KEY = 0x00000001,
  B_COMMAND_KEY = 0x00000002,
  B_CONTROL_KEY = 0x00000004,
  B_CAPS_LOCK = 0x00000008,
  B_SCROLL_LOCK = 0x00000010,
  B_NUM_LOCK = 0x00000020,
  B_OPTION_KEY = 0x00000040,
  B_MENU_KEY = 0x00000080,
};

status_t get_click_speed(bigtime_t* speed);
status_t get_mouse_speed(int32* speed);
status_t get_mouse_acceleration(int32* speed);
uint32 modifiers();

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
