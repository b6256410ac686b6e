// Kernel threads: spawn a named thread at a priority, start it, wait for its end.
//
// Priorities follow the platform's scale, where 10 is normal and 100 and above are real-time. On
// Linux a real-time priority becomes SCHED_FIFO where the process may use it, and normal scheduling
// where it may not.
#pragma once

#include <cstddef>

#include "platform/SupportDefs.h"

typedef int32 (*thread_func)(void* data);

enum : int32 {
  B_LOW_PRIORITY = 5,
  B_NORMAL_PRIORITY = 10,
  B_DISPLAY_PRIORITY = 15,
  B_URGENT_DISPLAY_PRIORITY = 20,
  B_REAL_TIME_DISPLAY_PRIORITY = 100,
  B_URGENT_PRIORITY = 110,
  B_REAL_TIME_PRIORITY = 120,
};

inline constexpr size_t B_OS_NAME_LENGTH = 32;

// The new thread waits until resume_thread. Returns its id (> 0) or a negative error.
thread_id spawn_thread(thread_func function, const char* name, int32 priority, void* data);
status_t resume_thread(thread_id thread);
// Waits for the thread's end (starting it first if it still waits) and gives its exit value.
status_t wait_for_thread(thread_id thread, status_t* exit_value);
