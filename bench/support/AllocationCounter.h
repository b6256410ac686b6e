// Counts the heap allocations made on the calling thread. The count comes from replacements of the
// global operator new that only the benchmark binary links (AllocationCounter.cpp).
#pragma once

#include "platform/SupportDefs.h"

namespace bench {

uint64 AllocationsOnThisThread();

}  // namespace bench
