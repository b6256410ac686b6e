// The shell: runs a command line as system() would, and tells the observer about it.
#pragma once

namespace platform {

// Reports the command line to the observer, exactly as given, then has the desktop run it with
// /bin/sh -c and waits for the shell to end. The result is the shell's wait status (as from
// waitpid), or -1 when no shell could be started or the line is null. In a dry run nothing runs and
// the result is 0. Safe to call from several threads at once; each waits only for its own shell.
// A /boot path in the line means the boot directory, as for files and launches.
int RunShellCommand(const char* command_line);

}  // namespace platform
