#include "platform/desktop/LocalPrograms.h"

namespace platform::desktop {

status_t LocalPrograms::Launch(const entry_ref& entry) {
  const LaunchPlan plan = PlanLaunch(entry.local_path);
  if (plan.status != B_OK) return plan.status;
  return StartDetached(plan.argv);
}

int LocalPrograms::RunShellCommand(const char* command_line) {
  return RunShellLine(command_line);
}

}  // namespace platform::desktop
