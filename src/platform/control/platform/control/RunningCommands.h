// The shell commands that buttons have started and that still run, so that a stop can end them.
//
// Each command runs in a process group of its own. Ending them sends the groups SIGTERM, and
// SIGKILL to those still running after a grace period; from then on new commands are refused
// until AllowCommands, so that a reader on its way out cannot start another one. Thread-safe.
#pragma once

#include <chrono>

#include <sys/types.h>

namespace platform::desktop {

// How long a command has to end on SIGTERM before its group gets SIGKILL: enough for a program to
// save its work, short enough that a stop still feels immediate.
inline constexpr std::chrono::milliseconds kCommandGrace{500};

// For the shell: a command's group is running, or has ended (before it is reaped, so that its
// number is never signalled once it may name another group). False when commands are refused
// now: the caller ends the group itself.
bool CommandStarted(pid_t group);
void CommandEnded(pid_t group);

// Refuses new commands and sends every running group SIGTERM; returns at once.
void TerminateCommands();
// TerminateCommands, then SIGKILL to the groups still running after `grace`; returns once all
// have ended (or, should one not end even then, after another bounded wait).
void EndCommands(std::chrono::milliseconds grace = kCommandGrace);
void AllowCommands();

}  // namespace platform::desktop
