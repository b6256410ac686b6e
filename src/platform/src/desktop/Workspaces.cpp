/*
 * Passes workspace calls to the current desktop backend, and reports a switch to the observer once
 * the backend call returns.
 */
#include "platform/desktop/Workspaces.h"

#include "platform/control/Observer.h"
#include "platform/desktop/DesktopBackend.h"

int32 current_workspace() {
  return platform::desktop::CurrentDesktopBackend().CurrentWorkspace();
}

void activate_workspace(int32 index) {
  platform::desktop::CurrentDesktopBackend().ActivateWorkspace(index);
  platform::CurrentObserver().Observe(platform::effect::WorkspaceActivation{index});
}
