// Readiness for a service manager that asks for it (systemd's Type=notify): live mode says
// READY=1 once its device is loaded and started, with its signals watched. Until then systemd
// counts the service as starting and folds a reload asked for meanwhile into the start, so no
// SIGHUP reaches a host that could not take it yet (one still in the dynamic loader, say).
//
// The manager names its socket in $NOTIFY_SOCKET: a path, or an abstract name after "@". The host
// takes the variable out of its environment before any thread starts, so that no child (a
// button's command, a launched program) inherits it and speaks for the host.
#pragma once

#include <optional>
#include <string>

namespace service_ready {

// main(), before any thread starts.
void TakeNotifySocket();
// READY=1 to the socket taken, if there was one. On failure, why (the manager then gives up on
// the start at its timeout).
std::optional<std::string> NotifyReady();

}  // namespace service_ready
