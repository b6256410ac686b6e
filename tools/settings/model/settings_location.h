// Where the settings file is, and how a launch entry names a file of its boot directory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace settings_model {

// The file live mode reads when started without --boot; none when neither XDG_DATA_HOME nor HOME
// says where that is.
std::optional<std::filesystem::path> LiveSettingsFile();

// The boot directory a settings file belongs to: the folder it is home/config/settings/intelliMouse
// of; none for a file of another name or place.
std::optional<std::filesystem::path> BootDirectoryOf(const std::filesystem::path& settings_file);

// What a launch entry says for a file chosen on this machine: its /boot path when the file is in
// the boot directory (the add-on looks for /boot paths there), else the path as it is.
std::string LaunchTextFor(const std::filesystem::path& chosen,
                          const std::optional<std::filesystem::path>& boot);

// The file on this machine that a launch text names, for showing it in a file chooser.
std::filesystem::path LaunchFileOf(std::string_view text,
                                   const std::optional<std::filesystem::path>& boot);

}  // namespace settings_model
