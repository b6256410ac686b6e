// The host from options to exit status: read and check the script, open the session, run it.
#pragma once

#include <filesystem>

#include "options.h"

int RunHost(const Options& options);

// The folder the running host binary is in; the default add-on and the demo live there.
std::filesystem::path HostDirectory();
