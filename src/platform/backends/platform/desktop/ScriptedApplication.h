// How an application answers the scripting messages sent to it, for any desktop backend: the
// "Title" and "Frame" of its windows through B_GET_PROPERTY, and commands addressed to one of its
// windows. The simulated desktop answers for its applications with it, and the X11 desktop for the
// X windows of a team.
#pragma once

#include <string>
#include <vector>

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

// Fills `reply` and returns true, or returns false when the addressed window never answers.
// `windows` are the application's scripting windows, index 0 first.
bool AnswerMessage(const BMessage& message, const std::vector<const ScriptWindowRecord*>& windows,
                   BMessage* reply);

}  // namespace platform::desktop
