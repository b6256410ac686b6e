// --list-devices: what the chosen bus offers the add-on, one device a line, and nothing run.
#pragma once

#include <iosfwd>

#include "options.h"

// Every device the bus can open, as platform::usb::FormatListing writes it, to `out`; to `err`,
// why a mouse could not be opened, and a note when there is none. Returns the exit status: 1 when
// the real bus cannot be watched.
int ListUsbDevices(UsbBackendKind usb, std::ostream& out, std::ostream& err);
