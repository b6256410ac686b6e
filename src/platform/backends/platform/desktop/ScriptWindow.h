// A scriptable application's window as the platform's scripting answers see it
// (src/desktop/ScriptedApplication.h): what any desktop backend that answers B_GET_PROPERTY for
// its windows hands them, the simulated desktop and X11 alike.
#pragma once

#include <string>

#include "platform/Message.h"

namespace platform::desktop {

// How a scripting window answers B_GET_PROPERTY.
enum class ScriptAnswer {
  kNormal,    // with a "result"
  kNoResult,  // with a reply that has no "result"
  kNoReply,   // not at all: every query to it times out
};

struct ScriptWindowRecord {
  std::string title;
  BRect frame;
  ScriptAnswer answer;
};

}  // namespace platform::desktop
