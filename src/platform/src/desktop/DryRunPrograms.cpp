/*
 * Answers launches with the status PlanLaunch works out and shell commands with 0, starting
 * nothing itself.
 */
#include "platform/desktop/DryRunPrograms.h"

#include "platform/desktop/LocalPrograms.h"

namespace platform::desktop {

status_t DryRunPrograms::Launch(const entry_ref& entry) {
  return PlanLaunch(entry.local_path).status;
}

int DryRunPrograms::RunShellCommand(const char*) {
  return 0;
}

}  // namespace platform::desktop
