// The host from options to exit status: list the bus' devices; or read and check the script, open
// the session and run it; or, in live mode, open the session on the real bus and run until a
// signal ends it.
#pragma once

#include <filesystem>

#include "options.h"

int RunHost(const Options& options);

// The folder the running host binary is in; the default add-on and the demo live there.
std::filesystem::path HostDirectory();
