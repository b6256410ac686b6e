// The actions a button press runs, for every code other than the mouse buttons.
//
// They run on the reader thread of the mouse whose button was pressed, without the settings lock,
// on the code and the private copy of the argument text that Perform took under it.
#pragma once

#include "platform/SupportDefs.h"

class IntelliMouseUSBInputDevice;
class button_action;

namespace press_actions {

// Runs the action of `code`; a code without one does nothing.
void Run(button_action& action, IntelliMouseUSBInputDevice& device, int32 code, const char* text);

// Keystrokes and clipboard commands.
void SendClipboardCommand(IntelliMouseUSBInputDevice& device, uint32 what);
void PressEnter(IntelliMouseUSBInputDevice& device);
void PressSpace(IntelliMouseUSBInputDevice& device);
void TypeText(IntelliMouseUSBInputDevice& device, const char* text);

}  // namespace press_actions
