// Where "/boot" lives on this machine.
//
// The platform's files sit under /boot; on Linux a host or a test chooses a directory that stands
// for it. The machine's own /boot is never touched: without a chosen directory, /boot paths do not
// resolve.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

void SetBootDirectory(std::string directory);
void ClearBootDirectory();
std::optional<std::string> BootDirectory();

// The local path for a platform path. Paths under /boot map into the boot directory, and ".." never
// climbs out of it; without a boot directory they do not resolve. Other paths are taken as they
// are.
std::optional<std::string> ResolvePath(std::string_view path);

}  // namespace platform
