// How a simulated application answers the messages sent to it: the "Title" and "Frame" of its
// windows through B_GET_PROPERTY, and commands addressed to one of its windows.
#pragma once

#include <vector>

#include "platform/Message.h"
#include "platform/desktop/ScriptWindow.h"

namespace platform::desktop {

// Fills `reply` and returns true, or returns false when the addressed window never answers.
// `windows` are the application's scripting windows, index 0 first.
bool AnswerMessage(const BMessage& message, const std::vector<const ScriptWindowRecord*>& windows,
                   BMessage* reply);

}  // namespace platform::desktop
