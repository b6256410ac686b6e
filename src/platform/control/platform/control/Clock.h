// The host's hold on the system clock: a virtual clock that moves only when told to, or the real
// one. system_time() (platform/Clock.h) reads whichever is in effect.
#pragma once

#include "platform/SupportDefs.h"

namespace platform {

void UseVirtualClock(bigtime_t start = 0);
void UseRealClock();
bool IsClockVirtual();
// Moves the virtual clock forward; does nothing on the real clock.
void AdvanceVirtualClock(bigtime_t delta);

}  // namespace platform
