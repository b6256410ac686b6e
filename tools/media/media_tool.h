// What clr and spctrl do: one command to one MPRIS player on the session bus.
//
// Exit status: 0 when the player took the command; 1 when there is no session bus, no player
// (or none of the name the setting gives), or the player refused; 2 for arguments that are not
// one of the tool's commands. Every failure is one line on standard error.
#pragma once

#include "media_command.h"

namespace media_tool {

int RunMediaTool(Tool tool, int argc, char** argv);

}  // namespace media_tool
