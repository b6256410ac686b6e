// How long a removal takes to end an evdev mouse's reader: pipe mice plugged in and pulled out
// through the kit's listener, as the backend's udev monitor reports them, each pulled out while its
// reader waits in poll(). Timed from the report of the removal until the roster's callback has
// returned, by which time the reader has ended and been joined.
#pragma once

#include <vector>

#include "platform/SupportDefs.h"

namespace bench {

// The time of each of `removals` removals, in nanoseconds.
std::vector<int64> TimeRemovals(int removals);

}  // namespace bench
