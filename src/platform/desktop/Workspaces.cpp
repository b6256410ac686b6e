/*
 * Answers the two workspace calls from the shared desktop's state; a switch is applied there
 * before the observer hears of it.
 */
#include "platform/desktop/Workspaces.h"

#include "platform/Observer.h"
#include "platform/desktop/DesktopState.h"

int32 current_workspace() {
  return platform::desktop::Desktop().State().CurrentWorkspace();
}

void activate_workspace(int32 index) {
  platform::desktop::Desktop().State().ShowWorkspace(index);
  platform::CurrentObserver().WorkspaceActivated(index);
}
