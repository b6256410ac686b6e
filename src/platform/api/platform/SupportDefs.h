// Basic types and status values shared by the add-on and the platform.
#pragma once

#include <cstdint>

// Fixed-width integer names and one signed 32-bit status type whose failures are all negative, so
// a call such as spawn_thread can return a positive id or an error in one value.
typedef int8_t int8;
typedef uint8_t uint8;
typedef int16_t int16;
typedef uint16_t uint16;
typedef int32_t int32;
typedef uint32_t uint32;
typedef int64_t int64;
typedef uint64_t uint64;

typedef int32 status_t;
typedef int64 bigtime_t;
typedef int32 thread_id;
typedef int32 team_id;

// Error values: B_OK is success, everything else is failure.
enum : status_t {
  B_OK = 0,
  B_ERROR = -1,
  // The lowest int32, so offsets count upwards and stay negative: B_BAD_VALUE is -2147483648 + 5 =
  // -2147483643. B_NO_MEMORY has this same value, so a switch cannot list both.
  B_GENERAL_ERROR_BASE = INT32_MIN,
  B_NO_MEMORY = B_GENERAL_ERROR_BASE + 0,
  B_IO_ERROR = B_GENERAL_ERROR_BASE + 1,
  B_PERMISSION_DENIED = B_GENERAL_ERROR_BASE + 2,
  B_BAD_INDEX = B_GENERAL_ERROR_BASE + 3,
  B_BAD_TYPE = B_GENERAL_ERROR_BASE + 4,
  B_BAD_VALUE = B_GENERAL_ERROR_BASE + 5,
  B_NAME_NOT_FOUND = B_GENERAL_ERROR_BASE + 7,
  B_TIMED_OUT = B_GENERAL_ERROR_BASE + 9,
  B_CANCELED = B_GENERAL_ERROR_BASE + 12,
  B_NO_INIT = B_GENERAL_ERROR_BASE + 13,
  B_BUSY = B_GENERAL_ERROR_BASE + 14,
  B_NOT_ALLOWED = B_GENERAL_ERROR_BASE + 15,
  B_BAD_THREAD_ID = B_GENERAL_ERROR_BASE + 0x1000 + 1,
  B_BAD_TEAM_ID = B_GENERAL_ERROR_BASE + 0x1000 + 2,
  B_BAD_PORT_ID = B_GENERAL_ERROR_BASE + 0x1000 + 3,
  B_LAUNCH_FAILED = B_GENERAL_ERROR_BASE + 0x3000 + 4,
  B_ENTRY_NOT_FOUND = B_GENERAL_ERROR_BASE + 0x6000 + 3,
  B_IS_A_DIRECTORY = B_GENERAL_ERROR_BASE + 0x6000 + 9,
  B_LINK_LIMIT = B_GENERAL_ERROR_BASE + 0x6000 + 12,
  B_DEV_NOT_READY = B_GENERAL_ERROR_BASE + 0xa000 + 7,
};

// Adding a positive time to this overflows, so test for it before computing a deadline.
constexpr bigtime_t B_INFINITE_TIMEOUT = INT64_MAX;
