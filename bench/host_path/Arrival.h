// A tagged motion as one end of the path saw it come.
#pragma once

#include <vector>

#include "platform/SupportDefs.h"

namespace bench {

struct Arrival {
  uint32 tag;  // 1 + sequence mod kSequencePeriod, as the frame's REL_X had it
  int64 nanos;
};

// Per mouse, in the order they came.
using Arrivals = std::vector<std::vector<Arrival>>;

}  // namespace bench
