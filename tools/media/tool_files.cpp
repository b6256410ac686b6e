/*
 * Finds the tools' folders and reads and writes the small text files in them. FoldersFor decides
 * between a boot directory and the XDG folders; PlayerSetting and the two kept-volume functions
 * then work on the folder they are given. A missing folder or unreadable file counts as having
 * nothing stored, while a failed write is reported.
 */
#include "tool_files.h"

#include <fstream>
#include <sstream>
#include <string_view>

#include <unistd.h>

namespace media_tool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kKeptVolumesFile = "spctrl_muted";

std::string Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

std::optional<fs::path> XdgFolder(const std::function<const char*(const char*)>& environment,
                                  const char* variable, const char* fallback_under_home) {
  const char* chosen = environment(variable);
  // A relative value is passed over as if unset, and HOME must be absolute too; otherwise there is
  // no folder.
  if (chosen != nullptr && chosen[0] == '/') return fs::path(chosen) / "scrollwick";
  const char* home = environment("HOME");
  if (home == nullptr || home[0] != '/') return std::nullopt;
  return fs::path(home) / fallback_under_home / "scrollwick";
}

}  // namespace

ToolFolders FoldersFor(const fs::path& executable,
                       const std::function<const char*(const char*)>& environment) {
  // Only the last three folder names are compared: BOOT/home/config/bin/clr gives
  // BOOT/home/config/settings for both setting and state.
  const fs::path bin = executable.parent_path();
  if (bin.filename() == "bin" && bin.parent_path().filename() == "config" &&
      bin.parent_path().parent_path().filename() == "home") {
    const fs::path settings = bin.parent_path() / "settings";
    return {settings, settings};
  }
  return {XdgFolder(environment, "XDG_CONFIG_HOME", ".config"),
          XdgFolder(environment, "XDG_STATE_HOME", ".local/state")};
}

std::string PlayerSetting(Tool tool, const char* variable_value,
                          const std::optional<fs::path>& settings_folder) {
  if (variable_value != nullptr) {
    std::string chosen = Trimmed(variable_value);
    if (!chosen.empty()) return chosen;
  }
  if (!settings_folder) return {};
  // If the file does not open, the loop ends at once and the result is empty.
  std::ifstream file(*settings_folder / ToolName(tool));
  for (std::string line; std::getline(file, line);) {
    std::string chosen = Trimmed(line);
    if (!chosen.empty()) return chosen;
  }
  return {};
}

KeptVolumes ReadKeptVolumes(const fs::path& state_folder) {
  KeptVolumes volumes;
  std::ifstream file(state_folder / kKeptVolumesFile);
  for (std::string line; std::getline(file, line);) {
    std::istringstream fields(line);
    std::string name;
    double volume;
    // Malformed lines are skipped, and so is a volume of 0, which would make unmuting leave the
    // player silent. For a repeated name the last line wins.
    if (fields >> name >> volume && volume > 0) volumes[name] = volume;
  }
  return volumes;
}

bool WriteKeptVolumes(const fs::path& state_folder, const KeptVolumes& volumes) {
  std::error_code failure;
  fs::create_directories(state_folder, failure);
  const fs::path target = state_folder / kKeptVolumesFile;
  // Staying in the same folder keeps the rename within one file system, and the process id keeps
  // two tools running at once from sharing a file.
  const fs::path aside =
      state_folder / (std::string(kKeptVolumesFile) + ".new" + std::to_string(::getpid()));
  {
    std::ofstream file(aside, std::ios::trunc);
    // Seventeen significant digits are enough for a double to read back unchanged.
    file.precision(17);
    for (const auto& [name, volume] : volumes) file << name << ' ' << volume << '\n';
    // Flushing brings out write errors before the old file is replaced; a folder that could not be
    // created also shows up here, as the file never opened.
    if (!file.flush()) {
      fs::remove(aside, failure);
      return false;
    }
  }
  fs::rename(aside, target, failure);
  if (!failure) return true;
  fs::remove(aside, failure);
  return false;
}

}  // namespace media_tool
