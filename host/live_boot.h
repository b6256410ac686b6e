// Live mode's own boot directory, kept between runs so that its settings file lasts:
// $XDG_DATA_HOME/scrollwick/boot, or ~/.local/share/scrollwick/boot when XDG_DATA_HOME is unset,
// empty or not absolute.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

// Where it is; none when neither XDG_DATA_HOME nor HOME says.
std::optional<std::filesystem::path> DefaultLiveBoot();

// Makes the directory if it is not there, and a settings file in it if it has none (first run's
// settings, below), and says so. A settings file that is there is never touched. False, with
// `error`, when either cannot be made.
bool PrepareLiveBoot(const std::filesystem::path& boot, std::string& error);

// The settings file inside a boot directory.
std::filesystem::path SettingsFileIn(const std::filesystem::path& boot);
// The same file as the add-on names it.
inline constexpr const char* kSettingsBootPath = "/boot/home/config/settings/intelliMouse";

// What a first run's settings file holds, as most mice work: the primary, secondary and tertiary
// button, then the side buttons (the evdev backend's BTN_SIDE and BTN_EXTRA) browser back (22)
// and forward (21).
inline constexpr const char* kFirstRunSettings = "0\n1\n2\n22\n21\n";
