/*
 * Decides from the environment alone; an empty XDG_CONFIG_HOME falls through to HOME, and without
 * HOME the result is "/.config".
 */
#include "config_folder.h"

#include <cstdlib>

#include <fmt/format.h>

namespace preferences {

std::string UserConfigFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (config != nullptr && *config == '/') return config;
  const char* home = std::getenv("HOME");
  return fmt::format("{}/.config", home != nullptr ? home : "");
}

}  // namespace preferences
