// One event of the kernel's input layer as a mouse's node sends it, without its time: the type
// (EV_KEY, EV_REL, ...), the code and the value in the kernel's own numbering
// (linux/input-event-codes.h). Plain numbers here, so the headers that carry it need no Linux
// header.
#pragma once

#include "platform/SupportDefs.h"

namespace platform {

struct InputEvent {
  uint16 type = 0;
  uint16 code = 0;
  int32 value = 0;

  bool operator==(const InputEvent&) const = default;
};

}  // namespace platform
