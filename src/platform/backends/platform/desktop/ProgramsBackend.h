// Running programs on behalf of the platform's desktop calls: BRoster::Launch and
// RunShellCommand come here and nowhere else, after the platform has told the observer about each.
// LocalPrograms (LocalPrograms.h) runs them on this machine, for any window manager; a host wraps
// them for a dry run (DryRunPrograms) rather than each desktop knowing about one.
//
// Threads: both may be called from any thread, several at once, with no platform lock held; both
// block, as each says.
#pragma once

#include "platform/SupportDefs.h"
#include "platform/desktop/Entry.h"

namespace platform::desktop {

class ProgramsBackend {
 public:
  virtual ~ProgramsBackend() = default;

  // Opens the entry as BRoster::Launch describes and returns once the program has started (not
  // when it ends): B_OK, B_ENTRY_NOT_FOUND when nothing is there, B_LAUNCH_FAILED when it cannot be
  // opened. `entry.local_path` is where it is on this machine.
  virtual status_t Launch(const entry_ref& entry) = 0;
  // Runs the command line with /bin/sh -c and blocks until the shell ends: its wait status (as
  // from waitpid), or -1 when no shell could be started. `command_line` is never null.
  virtual int RunShellCommand(const char* command_line) = 0;
};

// The programs the platform's calls reach, as the host installed them (platform/control/
// Backends.h). While none are, both fail and nothing is run: B_LAUNCH_FAILED from Launch, -1 from
// RunShellCommand.
ProgramsBackend& CurrentPrograms();

}  // namespace platform::desktop
