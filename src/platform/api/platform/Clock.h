// The system clock: microseconds on a clock that never goes back.
//
// A host or a test may run it as a virtual clock that moves only when told to (see
// platform/control/Clock.h), so that click counting and "when" stamps are exact and repeatable.
#pragma once

#include "platform/SupportDefs.h"

bigtime_t system_time();
