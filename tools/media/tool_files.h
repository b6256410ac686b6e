// Where a media tool keeps its setting and its state.
//
// A tool installed in a boot directory (BOOT/home/config/bin/clr, as the host installs it) keeps
// them in that boot directory's home/config/settings, beside the add-on's own settings file.
// Installed anywhere else, it uses $XDG_CONFIG_HOME/scrollwick for its setting and
// $XDG_STATE_HOME/scrollwick for its state (by default ~/.config and ~/.local/state).
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "media_command.h"

namespace media_tool {

struct ToolFolders {
  std::optional<std::filesystem::path> settings;
  std::optional<std::filesystem::path> state;
};

// `executable` is the tool's own path; `environment` looks a variable up (getenv, in the tools).
ToolFolders FoldersFor(const std::filesystem::path& executable,
                       const std::function<const char*(const char*)>& environment);

// The player the tool drives: the environment variable (CLR_PLAYER, SPCTRL_PLAYER) when set and
// not blank, else the first non-blank line of the file named after the tool in the settings
// folder, else empty (the default choice). Blanks around the name are dropped.
std::string PlayerSetting(Tool tool, const char* variable_value,
                          const std::optional<std::filesystem::path>& settings_folder);

// spctrl's kept volumes from before a mute, one "BUS-NAME VOLUME" line per player, in the file
// spctrl_muted of the state folder. A file that cannot be read keeps nothing.
using KeptVolumes = std::map<std::string, double>;
KeptVolumes ReadKeptVolumes(const std::filesystem::path& state_folder);
// Replaces the file whole (written aside, then renamed); false when it cannot be written.
bool WriteKeptVolumes(const std::filesystem::path& state_folder, const KeptVolumes& volumes);

}  // namespace media_tool
