// Buttons that step through the workspaces. The step is passed on as it is: what lies below the
// first or past the last workspace is the desktop's business.
#include "intelliDriver/press_actions.h"
#include "platform/desktop/Workspaces.h"

namespace press_actions {

void StepWorkspace(int32 step) {
  activate_workspace(current_workspace() + step);
}

}  // namespace press_actions
