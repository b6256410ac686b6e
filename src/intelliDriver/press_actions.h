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

// Programs: the text as a shell command line, or as the path of a file to launch.
void RunCommand(const char* text);
void LaunchFile(const char* text);

// Shows the workspace `step` away from the current one.
void StepWorkspace(int32 step);

// The fixed command line of a media code (27 to 33, 35 to 41); null for any other code.
const char* MediaCommandLine(int32 code);
void RunMediaCommand(int32 code);

// The browser command's what-code for codes 21 to 25; 0 for any other code.
uint32 BrowserCommand(int32 code);

}  // namespace press_actions
