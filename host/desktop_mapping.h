// How a desktop's mouse settings become the add-on's units. Each rule is one function, so the
// README's table and the tests' table are of the same thing.
//
// The add-on moves the pointer log2(mouse_speed) - 12 pixels a count (65536: four). A desktop's
// pointer speed (GNOME's `speed`, KDE's `XLbInptPointerAcceleration`, both libinput's -1 to 1, 0
// the desktop's default) scales that by 2^speed: the default keeps the add-on's four pixels a
// count, the slider's ends halve (-1: two pixels, 16384) and double it (1: eight pixels, 1048576,
// the add-on's fastest). A pointer gets faster by the same share for each step of the slider,
// as a hand feels it.
#pragma once

#include "platform/SupportDefs.h"

namespace preferences {

// A pointer speed from -1 to 1 (outside: the nearer end; not a number: 0).
int64 MouseSpeedForPointerSpeed(double speed);
// An acceleration profile: flat (no acceleration) is 0, any other the default, 65536.
int64 AccelerationForProfile(bool flat);
// A double-click time in milliseconds, as microseconds within the click speed's range.
int64 ClickSpeedForMilliseconds(int64 milliseconds);
// The X server's pointer acceleration, numerator / denominator (`xset m`): 1 (or less) is none,
// 0; the server's default of 2 is the add-on's default of 65536, and each further unit 65536
// more, up to the range's end.
int64 AccelerationForPointerControl(int numerator, int denominator);

}  // namespace preferences
