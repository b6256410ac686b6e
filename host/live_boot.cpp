/*
 * Finds the directory live mode keeps between runs and fills it on first use. The path chosen from
 * the environment goes to the preparation step, which writes the starting settings at the place
 * that other code also asks for.
 */
#include "live_boot.h"

#include <cstdlib>
#include <fstream>

#include <fmt/format.h>

#include "notes.h"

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

bool PrepareLiveBoot(const fs::path& boot, std::string& error) {
  std::error_code failure;
  // An existing path is taken as it stands, so settings edited since the first run are never
  // overwritten.
  if (fs::exists(boot, failure)) return true;
  const fs::path settings = SettingsFileIn(boot);
  fs::create_directories(settings.parent_path(), failure);
  if (failure) {
    error = fmt::format("cannot make the boot directory {}: {}", boot.string(), failure.message());
    return false;
  }
  std::ofstream file(settings, std::ios::binary);
  file << kMouseButtonSettings;
  // Closing flushes the buffer, so the one test below catches a failed open, write or flush.
  file.close();
  if (!file) {
    error = fmt::format("cannot write the settings file {}", settings.string());
    return false;
  }
  notes::Note(
      fmt::format("made the boot directory {}, with a settings file {} that keeps every "
                  "button a mouse button",
                  boot.string(), settings.string()));
  return true;
}
