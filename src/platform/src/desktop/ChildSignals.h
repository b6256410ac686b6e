// What a child of the platform (a shell line, a launched program) starts with: every signal at
// its default disposition and none blocked, whatever the host has.
//
// The C library keeps two real-time signals for itself (32 and 33 here: thread cancellation and
// set*id across threads). sigfillset and sigaddset leave them out, sigaction refuses them, and
// posix_spawn sets them to "ignored" in its child unless the default set names them; an ignored
// disposition then lasts through exec into every program the child runs.
#pragma once

#include <csignal>

namespace platform::desktop {

// Every signal number, the library's own two among them: for posix_spawnattr_setsigdefault.
sigset_t EverySignal();

// Between fork and exec (async-signal-safe): every signal's disposition back to its default,
// through the kernel for the two the library will not touch.
void ResetEveryDisposition();

}  // namespace platform::desktop
