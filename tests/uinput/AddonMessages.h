// Messages with the fields, types and order the add-on gives them, for feeding the translator the
// way the add-on would.
#pragma once

#include <memory>
#include <string>

#include "platform/Message.h"

namespace uinput_testing {

BMessage Motion(int32 x, int32 y, int32 buttons = 0);
// `field` is "be:wheel_delta_y" or "be:wheel_delta_x".
BMessage Wheel(const char* field, float delta);
BMessage MouseDown(int32 buttons);
BMessage MouseUp(int32 buttons);
BMessage Clipboard(uint32 what);
BMessage Enter();
BMessage Space();
// One byte of a typed text, as the text action sends it.
BMessage TextByte(uint8 byte);

}  // namespace uinput_testing
