// Live mode's own boot directory, kept between runs so that its settings file lasts:
// $XDG_DATA_HOME/scrollwick/boot, or ~/.local/share/scrollwick/boot when XDG_DATA_HOME is unset,
// empty or not absolute.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Where it is; none when neither XDG_DATA_HOME nor HOME says.
std::optional<std::filesystem::path> DefaultLiveBoot();

// Makes the directory on first use, with a settings file that keeps every button a mouse button,
// and says so. False, with `error`, when it cannot be made.
bool PrepareLiveBoot(const std::filesystem::path& boot, std::string& error);

// The settings file inside a boot directory.
std::filesystem::path SettingsFileIn(const std::filesystem::path& boot);
// The same file as the add-on names it.
inline constexpr const char* kSettingsBootPath = "/boot/home/config/settings/intelliMouse";

// What a new boot directory's settings file holds: primary, secondary and tertiary button, and
// the two others primary.
inline constexpr const char* kMouseButtonSettings = "0\n1\n2\n0\n0\n";
