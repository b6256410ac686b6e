// What the host does with signals before anything else, as the first thing main does.
//
// A hang-up that comes before the session watches for it has nothing to re-read, and its default
// action would end the host. Under a service manager that is a reload racing the start, and it
// would leave the service stopped: systemd takes an end by SIGHUP for a clean one and does not
// restart it. So SIGHUP is ignored before the options are parsed or anything else is set up.
//
// Ignoring it also discards one that is pending: a parent may have started the host with SIGHUP
// blocked (the mask is inherited across exec) and sent it one. Then it is unblocked, so that the
// session's watcher gets the later ones. Every child gets it back at its default and unblocked:
// the shell and the launcher set each child's signals themselves.
#pragma once

void IgnoreHangUpsUntilWatched();
