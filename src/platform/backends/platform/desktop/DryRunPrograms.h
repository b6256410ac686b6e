// A dry run's programs: the host installs these in place of LocalPrograms, so the platform still
// reports every launch and shell command while nothing is run, whatever the window manager.
#pragma once

#include "platform/desktop/ProgramsBackend.h"

namespace platform::desktop {

class DryRunPrograms final : public ProgramsBackend {
 public:
  // Whether the entry could be opened (LocalPrograms' plan for it), without opening it.
  status_t Launch(const entry_ref& entry) override;
  // 0, the wait status of a shell that succeeded, without starting one.
  int RunShellCommand(const char* command_line) override;
};

}  // namespace platform::desktop
