// Where live mode's boot directory and its settings file are: apart from preparing them, so that
// the settings application finds the file without the host.
#include <cstdlib>

#include "live_boot.h"

namespace fs = std::filesystem;

std::optional<fs::path> DefaultLiveBoot() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home != nullptr && fs::path(data_home).is_absolute()) {
    return fs::path(data_home) / "scrollwick/boot";
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return std::nullopt;
  return fs::path(home) / ".local/share/scrollwick/boot";
}

fs::path SettingsFileIn(const fs::path& boot) {
  return boot / "home/config/settings/intelliMouse";
}
