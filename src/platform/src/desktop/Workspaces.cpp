/*
 * Passes workspace calls to the current window manager, and reports an activation to the observer
 * once the window manager's call has returned.
 */
#include "platform/desktop/Workspaces.h"

#include "platform/control/Observer.h"
#include "platform/desktop/WindowManagerBackend.h"

int32 current_workspace() {
  return platform::desktop::CurrentWindowManager().CurrentWorkspace();
}

void activate_workspace(int32 index) {
  platform::desktop::CurrentWindowManager().ActivateWorkspace(index);
  platform::CurrentObserver().Observe(platform::effect::WorkspaceActivation{index});
}
