// The live run's settings file, as the live service reads and writes it: always inside the boot
// directory (BootPaths.h), as the add-on reads it, whatever links are in the way.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class SettingsFile {
 public:
  // `boot` is the session's boot directory.
  explicit SettingsFile(std::string boot);

  // The file's bytes; none, with the system's reason in `error`, when the add-on would find no
  // file there to read (nothing, a folder, a link that leads nowhere inside).
  std::optional<std::string> Read(std::string& error) const;
  // Replaces the file with `text` all at once: a new file of the owner's only (0600), renamed into
  // its place, so that the add-on never reads half of it. Whatever was in that place before, a
  // link too, is replaced and never followed. False with `error`, the file as it was.
  bool Replace(std::string_view text, std::string& error) const;

  // Where the file is on this machine.
  const std::string& HostPath() const { return host_path_; }

 private:
  const std::string boot_;
  const std::string host_path_;
};
