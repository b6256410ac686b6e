// A tagged motion as one end of the path saw it come.
#pragma once

#include <vector>

#include "platform/SupportDefs.h"

namespace bench {

struct Arrival {
  uint32 tag;  // ReportTag::TagOf the report's sequence number
  int64 nanos;
};

// Per mouse, in the order they came.
using Arrivals = std::vector<std::vector<Arrival>>;

}  // namespace bench
