// The user's mouse preferences and the modifier keys, as the input server knows them.
//
// The values are the host's: it sets them (platform/control/Preferences.h), and it can make a query
// fail, in which case the query leaves the caller's variable untouched.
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
