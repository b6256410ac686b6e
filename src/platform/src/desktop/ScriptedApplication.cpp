#include "platform/desktop/ScriptedApplication.h"

#include <string_view>

#include "platform/desktop/Messenger.h"

namespace platform::desktop {
namespace {

void NotUnderstood(BMessage* reply, status_t error, const char* why) {
  reply->MakeEmpty();
  reply->what = B_MESSAGE_NOT_UNDERSTOOD;
  reply->AddInt32("error", error);
  reply->AddString("message", why);
}

}  // namespace

bool AnswerMessage(const BMessage& message, const std::vector<const ScriptWindowRecord*>& windows,
                   BMessage* reply) {
  const int32 count = message.CountSpecifiers();
  if (count == 0) {
    // The application takes a message meant for itself and has nothing to say.
    reply->MakeEmpty();
    reply->what = B_NO_REPLY;
    return true;
  }

  // The outermost specifier is the last one. For the Title of Window 2 the count is 2, with
  // "Window" at position 1 and "Title" at position 0.
  const Specifier outer = message.SpecifierAt(count - 1);
  if (outer.property != "Window" || !outer.has_index || count > 2) {
    NotUnderstood(reply, B_BAD_VALUE, "Unknown specifier");
    return true;
  }
  if (outer.index < 0 || static_cast<size_t>(outer.index) >= windows.size()) {
    NotUnderstood(reply, B_BAD_INDEX, "Window index out of range");
    return true;
  }
  const ScriptWindowRecord& window = *windows[static_cast<size_t>(outer.index)];
  // Tested before the property is looked at, so a silent window stays silent even for an unknown
  // property, and `reply` is left untouched.
  if (window.answer == ScriptAnswer::kNoReply) return false;

  reply->MakeEmpty();
  if (count == 1) {
    // A command for the window itself.
    reply->what = B_NO_REPLY;
    return true;
  }

  const Specifier inner = message.SpecifierAt(0);
  const bool title = inner.property == "Title";
  const bool frame = inner.property == "Frame";
  if (message.what != B_GET_PROPERTY || inner.has_index || !(title || frame)) {
    NotUnderstood(reply, B_BAD_VALUE, "Unknown property");
    return true;
  }
  reply->what = B_REPLY;
  // The reply is well formed but carries only an error, with no "result" field.
  if (window.answer == ScriptAnswer::kNoResult) {
    reply->AddInt32("error", B_ERROR);
    return true;
  }
  if (title) {
    reply->AddString("result", std::string_view(window.title));
  } else {
    reply->AddRect("result", window.frame);
  }
  reply->AddInt32("error", B_OK);
  return true;
}

}  // namespace platform::desktop
