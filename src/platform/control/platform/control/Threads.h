// What a host or a test may ask of the platform's threads.
#pragma once

#include <cstddef>

namespace platform {

// Threads spawned and not yet waited for whose function has not returned.
size_t CountLiveThreads();

}  // namespace platform
