// Buttons that drive the two media players through their command-line tools.
#include "intelliDriver/action_codes.h"
#include "intelliDriver/press_actions.h"
#include "platform/desktop/Shell.h"

namespace press_actions {

// Each result is a string literal, so the pointer stays valid for the whole run and the caller
// must not free it. A new media code needs a case here and another in Run: without the one in Run,
// the button press ends in that switch's default and never gets here.
const char* MediaCommandLine(int32 code) {
  switch (code) {
    case ACTION_CLR_NEXT:
      return "/boot/home/config/bin/clr next";
    case ACTION_CLR_PREV:
      return "/boot/home/config/bin/clr prev";
    case ACTION_CLR_STOP:
      return "/boot/home/config/bin/clr stop";
    case ACTION_CLR_PLAY:
      return "/boot/home/config/bin/clr play";
    case ACTION_CLR_PAUSE:
      return "/boot/home/config/bin/clr pause";
    case ACTION_CLR_VOLUME_UP:
      return "/boot/home/config/bin/clr ivolume 5";
    case ACTION_CLR_VOLUME_DOWN:
      return "/boot/home/config/bin/clr dvolume 5";
    case ACTION_SPCTRL_NEXT:
      return "/boot/home/config/bin/spctrl next";
    case ACTION_SPCTRL_PREV:
      return "/boot/home/config/bin/spctrl prev";
    case ACTION_SPCTRL_STOP:
      return "/boot/home/config/bin/spctrl stop";
    case ACTION_SPCTRL_PLAY:
      return "/boot/home/config/bin/spctrl play";
    case ACTION_SPCTRL_MUTE:
      return "/boot/home/config/bin/spctrl mute";
    case ACTION_SPCTRL_VOLUME_UP:
      return "/boot/home/config/bin/spctrl vol+";
    case ACTION_SPCTRL_VOLUME_DOWN:
      return "/boot/home/config/bin/spctrl vol-";
    default:
      return nullptr;
  }
}

// The null test keeps a code without a command line from reaching the shell. The codes Run passes
// on all have one, so the test matters for other callers.
void RunMediaCommand(int32 code) {
  if (const char* command_line = MediaCommandLine(code)) platform::RunShellCommand(command_line);
}

}  // namespace press_actions
