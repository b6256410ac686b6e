/*
 * Turns a button's action code into one call: a helper from press_actions, or a method of the
 * button's own record for minimising and browser commands. Events go out through the device, while
 * programs and workspace steps need neither device nor record. Nothing is kept between calls, and
 * no result is reported back.
 */
#include "intelliDriver/press_actions.h"

#include "intelliDriver/action_codes.h"
#include "intelliDriver/button_action.h"
#include "platform/InputServerDevice.h"

namespace press_actions {

// Only the typing, command and launch cases read `text`. It must not be null for ACTION_TYPE_TEXT,
// because TypeText measures it with strlen.
void Run(button_action& action, IntelliMouseUSBInputDevice& device, int32 code, const char* text) {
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
    case ACTION_RUN_COMMAND:
      RunCommand(text);
      break;
    case ACTION_LAUNCH:
      LaunchFile(text);
      break;
    case ACTION_NEXT_WORKSPACE:
      StepWorkspace(+1);
      break;
    case ACTION_PREV_WORKSPACE:
      StepWorkspace(-1);
      break;
    case ACTION_MINIMIZE_APP:
      action.min_app();
      break;
    case ACTION_MINIMIZE_ALL:
      action.min_all();
      break;
    case ACTION_BROWSER_FORWARD:
    case ACTION_BROWSER_BACK:
    case ACTION_BROWSER_STOP:
    case ACTION_BROWSER_RELOAD:
    case ACTION_BROWSER_HOME:
      action.send_to_netp(BrowserCommand(code));
      break;
    // These share one call because RunMediaCommand looks the code up again to choose the command
    // line.
    case ACTION_CLR_NEXT:
    case ACTION_CLR_PREV:
    case ACTION_CLR_STOP:
    case ACTION_CLR_PLAY:
    case ACTION_CLR_PAUSE:
    case ACTION_CLR_VOLUME_UP:
    case ACTION_CLR_VOLUME_DOWN:
    case ACTION_SPCTRL_NEXT:
    case ACTION_SPCTRL_PREV:
    case ACTION_SPCTRL_STOP:
    case ACTION_SPCTRL_PLAY:
    case ACTION_SPCTRL_MUTE:
    case ACTION_SPCTRL_VOLUME_UP:
    case ACTION_SPCTRL_VOLUME_DOWN:
      RunMediaCommand(code);
      break;
    default:
      break;  // no action for this code
  }
}

}  // namespace press_actions
