// The system clock: microseconds on a clock that never goes back.
//
// Hosts and tests can switch it to a virtual clock that moves only when told to, so that click
// counting and "when" stamps are exact and repeatable.
#pragma once

#include "platform/SupportDefs.h"

bigtime_t system_time();

namespace platform {

void UseVirtualClock(bigtime_t start = 0);
void UseRealClock();
bool IsClockVirtual();
// Moves the virtual clock forward; does nothing on the real clock.
void AdvanceVirtualClock(bigtime_t delta);

}  // namespace platform
