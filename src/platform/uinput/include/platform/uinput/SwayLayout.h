// sway's layout in use, asked over its IPC socket ($SWAYSOCK) with get_inputs.
//
// sway keeps a layout per keyboard. The virtual pointer's own entry is the one its keys are read
// through, so it is taken once the device is there; before that, the first keyboard's. sway
// names the layout by its description ("English (Dvorak)"), which xkb-data's registry turns back
// into XKB names; its IPC says nothing of the model and the options, which stay the defaults.
#pragma once

#include <memory>
#include <string>

#include "platform/uinput/LayoutSource.h"

namespace platform::uinput {

std::unique_ptr<LayoutSource> SwayLayout(std::string socket_path);

}  // namespace platform::uinput
