// Running programs on this machine, for any desktop backend: a shell command line, and opening a
// file (what to run for it, and starting that program apart from the caller, with no shell in
// between).
#pragma once

#include <string>
#include <vector>

#include "platform/SupportDefs.h"
#include "platform/desktop/ProgramsBackend.h"

namespace platform::desktop {

struct LaunchPlan {
  status_t status = B_OK;
  std::vector<std::string> argv;  // the program first; empty unless status is B_OK
};

// An executable regular file runs itself; anything else that exists goes to /usr/bin/xdg-open.
LaunchPlan PlanLaunch(const std::string& local_path);

// Starts the program in a session of its own that is no child of this process, so nothing has to
// wait for it. B_OK once it runs, B_LAUNCH_FAILED when it could not be started.
status_t StartDetached(const std::vector<std::string>& argv);

// Runs the line with /bin/sh -c and waits for the shell to end: its wait status (as from waitpid),
// or -1 when no shell could be started. The shell starts with no signal blocked and the usual ones
// at their defaults, whatever the calling thread has set up. Safe to call from several threads at
// once; each waits only for its own shell.
// The shell is given the line with its /boot paths mapped into the boot directory, and PATH with
// the boot directory's home/config/bin first (ShellLine.h); a line naming /boot while there is no
// boot directory is not run, and the result is -1.
int RunShellLine(const char* command_line);

// The programs of this machine as a backend: a launch plans and starts the program detached, a
// shell command runs with RunShellLine. Holds no state, so one serves every thread.
class LocalPrograms final : public ProgramsBackend {
 public:
  status_t Launch(const entry_ref& entry) override;
  int RunShellCommand(const char* command_line) override;
};

}  // namespace platform::desktop
