#include "intelliDriver/press_actions.h"

#include "intelliDriver/action_codes.h"
#include "intelliDriver/button_action.h"
#include "platform/InputServerDevice.h"

namespace press_actions {

void Run(button_action&, IntelliMouseUSBInputDevice& device, int32 code, const char* text) {
  switch (code) {
    case ACTION_CUT:
      SendClipboardCommand(device, B_CUT);
      break;
    case ACTION_COPY:
      SendClipboardCommand(device, B_COPY);
      break;
    case ACTION_PASTE:
      SendClipboardCommand(device, B_PASTE);
      break;
    case ACTION_KEY_ENTER:
      PressEnter(device);
      break;
    case ACTION_KEY_SPACE:
      PressSpace(device);
      break;
    case ACTION_TYPE_TEXT:
      TypeText(device, text);
      break;
    default:
      break;  // no action for this code
  }
}

}  // namespace press_actions
