// What a button can do: the action codes of the settings file.
#pragma once

#include <cstddef>

#include "platform/SupportDefs.h"

enum action_code : int32 {
  ACTION_PRIMARY_BUTTON = 0,
  ACTION_SECONDARY_BUTTON = 1,
  ACTION_TERTIARY_BUTTON = 2,
  ACTION_CUT = 4,
  ACTION_COPY = 5,
  ACTION_PASTE = 6,
  ACTION_RUN_COMMAND = 8,
  ACTION_LAUNCH = 9,
  ACTION_KEY_ENTER = 11,
  ACTION_KEY_SPACE = 12,
  ACTION_TYPE_TEXT = 13,
  ACTION_NEXT_WORKSPACE = 15,
  ACTION_PREV_WORKSPACE = 16,
  ACTION_MINIMIZE_APP = 18,
  ACTION_MINIMIZE_ALL = 19,
  ACTION_BROWSER_FORWARD = 21,
  ACTION_BROWSER_BACK = 22,
  ACTION_BROWSER_STOP = 23,
  ACTION_BROWSER_RELOAD = 24,
  ACTION_BROWSER_HOME = 25,
  ACTION_CLR_NEXT = 27,
  ACTION_CLR_PREV = 28,
  ACTION_CLR_STOP = 29,
  ACTION_CLR_PLAY = 30,
  ACTION_CLR_PAUSE = 31,
  ACTION_CLR_VOLUME_UP = 32,
  ACTION_CLR_VOLUME_DOWN = 33,
  ACTION_SPCTRL_NEXT = 35,
  ACTION_SPCTRL_PREV = 36,
  ACTION_SPCTRL_STOP = 37,
  ACTION_SPCTRL_PLAY = 38,
  ACTION_SPCTRL_MUTE = 39,
  ACTION_SPCTRL_VOLUME_UP = 40,
  ACTION_SPCTRL_VOLUME_DOWN = 41,
  ACTION_NONE = 43,
};

// Button transitions as the reader reports them.
inline constexpr int kButtonPressed = 2;
inline constexpr int kButtonReleased = 1;

inline constexpr int kButtonCount = 5;

// Codes 0 to 2 act on the press and the release; every other code on the press only.
constexpr bool IsMouseButtonCode(int32 code) {
  return code >= ACTION_PRIMARY_BUTTON && code <= ACTION_TERTIARY_BUTTON;
}

// Codes whose action takes the button's argument text.
constexpr bool TakesArgument(int32 code) {
  return code == ACTION_RUN_COMMAND || code == ACTION_LAUNCH || code == ACTION_TYPE_TEXT;
}

// Size of a button's argument buffer: at most 2999 bytes of text and its NUL.
inline constexpr size_t kArgumentSize = 3000;
