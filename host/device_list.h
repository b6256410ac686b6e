// The devices command (and --list-devices): every device of the chosen bus, its names and IDs,
// and whether the add-on would take it or why not; nothing is configured or taken from a driver.
#pragma once

#include <iosfwd>
#include <string>

#include "session_settings.h"

// Text for people, or one JSON object a device, to `out`; notes on standard error for a mouse
// that cannot be opened and when there is no wheel mouse to take. Errors go to `err`. Returns the
// exit status: 1 when the real bus cannot be watched, 2 when `usb` names no bus built here.
int ListUsbDevices(const std::string& usb, std::ostream& out, std::ostream& err,
                   TraceFormatKind format = TraceFormatKind::kText);
