/*
 * Converts between a settings file, its boot directory and the /boot paths of launch entries. The
 * conversions work on the path's text alone and do not resolve links.
 */
#include "settings_location.h"

#include "live_boot.h"

namespace fs = std::filesystem;

namespace settings_model {
namespace {

const fs::path kInBoot = "home/config/settings/intelliMouse";

}  // namespace

std::optional<fs::path> LiveSettingsFile() {
  const std::optional<fs::path> boot = DefaultLiveBoot();
  if (!boot) return std::nullopt;
  return SettingsFileIn(*boot);
}

std::optional<fs::path> BootDirectoryOf(const fs::path& settings_file) {
  fs::path folder = settings_file.lexically_normal();
  // Compares names from the last to the first: /b/home/config/settings/intelliMouse leaves /b,
  // while the same path without /b leaves nothing and gives none.
  for (auto part = std::prev(kInBoot.end());; --part) {
    if (folder.filename() != *part) return std::nullopt;
    folder = folder.parent_path();
    if (part == kInBoot.begin()) break;
  }
  if (folder.empty()) return std::nullopt;
  return folder;
}

std::string LaunchTextFor(const fs::path& chosen, const std::optional<fs::path>& boot) {
  if (boot) {
    const fs::path inside = chosen.lexically_normal().lexically_relative(boot->lexically_normal());
    // With boot /b, /b/home/x becomes /boot/home/x; /c/x would be ../c/x, so it stays as it is.
    if (!inside.empty() && *inside.begin() != ".." && inside != ".") {
      return (fs::path("/boot") / inside).string();
    }
  }
  return chosen.string();
}

fs::path LaunchFileOf(std::string_view text, const std::optional<fs::path>& boot) {
  const fs::path named(text);
  if (boot && text.starts_with("/boot/")) return *boot / named.lexically_relative("/boot");
  return named;
}

}  // namespace settings_model
