// Reading a whole file, with the system's reason when that fails, and writing one whole.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The whole of a file descriptor; false, with errno set, when reading fails.
bool ReadAll(int fd, std::string& text);

// All of `bytes` to a file descriptor, past short writes and interruptions; false, with errno set
// (or 0 when the descriptor took nothing), when that cannot be done.
bool WriteAll(int fd, std::string_view bytes);

// The whole file at `path`; false, with the system's reason in `error`, when it cannot be read.
// For scripts, which the user names and which may come through a pipe.
bool ReadWholeFile(const std::string& path, std::string& text, std::string& error);

// The most the host reads of a settings file: the add-on's five entries take at most a few
// kilobytes, so anything near this is not a settings file.
inline constexpr size_t kSettingsReadLimit = size_t{1} << 20;
inline constexpr const char* kSettingsReadLimitWords = "1 MiB";

// How the host reads a settings file (check, live mode's notes, a recording's copy): a regular
// file only, opened so that a FIFO cannot block the open, and at most kSettingsReadLimit bytes of
// it. Anything but kRead comes with the reason in `error`.
enum class SettingsRead {
  kRead,
  kNoFile,      // missing, unreadable or a folder: the add-on finds no file either
  kNotRegular,  // a FIFO, a device, ...: the host does not read it, whatever the add-on gets
  kTooLarge,    // a regular file larger than the bound; `text` holds its beginning
};

// A file the user names.
SettingsRead ReadSettingsFile(const std::string& path, std::string& text, std::string& error);
// A /boot path inside `boot_directory`, resolved as the add-on's files are: links and ".." never
// lead out of it.
SettingsRead ReadBootSettingsFile(const std::string& boot_directory, std::string_view boot_path,
                                  std::string& text, std::string& error);
// Standard input, up to the same bound.
SettingsRead ReadSettingsStream(int fd, std::string& text, std::string& error);
