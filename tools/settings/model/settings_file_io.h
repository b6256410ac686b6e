// Reading the settings file, and writing it as a whole or not at all.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace settings_model {

struct OpenedFile {
  bool exists = false;  // false: no file, or a folder in its place, which the add-on reads as none
  std::string text;
  // Where the link at the file's place points, when there is one: saving puts a file in its place
  // and leaves the link's target alone.
  std::optional<std::filesystem::path> link_target;
};

// False, with the reason and the fix in `error`, when the file is there but cannot be read.
bool ReadSettingsFile(const std::filesystem::path& path, OpenedFile& file, std::string& error);

// Writes `text` as the file: into a new file beside it (mode 0600) that then takes its place, so
// the add-on reads either the old file or the new one, never a part. A link at the file's place
// is replaced, never written through. Missing folders are made. Refused when the file no longer
// holds `expected` (nullopt: no file expected), which means someone else changed it since it was
// read. False with the reason in `error`.
bool WriteSettingsFile(const std::filesystem::path& path, std::string_view text,
                       const std::optional<std::string>& expected, std::string& error);

}  // namespace settings_model
