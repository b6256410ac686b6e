/*
 * Reads and writes whole files through raw descriptors, retrying calls that a signal interrupts.
 * There are two ways to read: ReadWholeFile takes whatever the path gives, without a bound, while
 * the settings functions open without blocking, check the file's type in ReadOpenedSettings and
 * then read a bounded amount through ReadSettingsStream. Failures travel in errno until the
 * function that turns them into text, so nothing may disturb errno in between.
 */
#include "file_text.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/control/BootPaths.h"

namespace {

// Up to `limit` bytes, and whether there were more; false with errno set when reading fails.
bool ReadUpTo(int fd, size_t limit, std::string& text, bool& more) {
  char buffer[65536];
  more = false;
  for (;;) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count == 0) return true;
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    // What `text` already holds counts towards the limit, and it must not exceed it on entry, or
    // this unsigned subtraction would wrap.
    const size_t room = limit - text.size();
    // Data that ends exactly at the limit is not "more": with 1 MiB, sixteen full buffers leave no
    // room, the next read returns 0 and `more` stays false. A single further byte sets it.
    if (static_cast<size_t>(count) > room) {
      text.append(buffer, room);
      more = true;
      return true;
    }
    text.append(buffer, static_cast<size_t>(count));
  }
}

// Why a file that is there is not read.
std::string NotRegular(mode_t mode) {
  const char* kind = S_ISDIR(mode)                    ? "a folder"
                     : S_ISFIFO(mode)                 ? "a FIFO"
                     : S_ISSOCK(mode)                 ? "a socket"
                     : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                                                      : nullptr;
  return kind == nullptr ? "not a regular file" : fmt::format("{}, not a regular file", kind);
}

// `fd` was opened with O_NONBLOCK, so that opening a FIFO did not wait for a writer.
SettingsRead ReadOpenedSettings(const platform::FileDescriptor& fd, std::string& text,
                                std::string& error) {
  struct stat info;
  // When the open failed, fstat is skipped and errno is still the open's; otherwise it is fstat's.
  if (!fd.IsOpen() || fstat(fd.Get(), &info) != 0) {
    error = std::strerror(errno);
    return SettingsRead::kNoFile;
  }
  if (!S_ISREG(info.st_mode)) {
    error = NotRegular(info.st_mode);
    return S_ISDIR(info.st_mode) ? SettingsRead::kNoFile : SettingsRead::kNotRegular;
  }
  // O_NONBLOCK means nothing to a regular file's reads.
  return ReadSettingsStream(fd.Get(), text, error);
}

}  // namespace

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    // A write that takes nothing counts as failure, since retrying it could loop forever.
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// Appends to `text`, so earlier contents stay, and after a failure the bytes read so far remain in
// it.
bool ReadAll(int fd, std::string& text) {
  char buffer[65536];
  for (;;) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count == 0) return true;
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    text.append(buffer, static_cast<size_t>(count));
  }
}

bool ReadWholeFile(const std::string& path, std::string& text, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool complete = fd >= 0 && ReadAll(fd, text);
  // Saved before close, which may overwrite errno.
  const int reason = errno;
  if (fd >= 0) close(fd);
  if (!complete) error = std::strerror(reason);
  return complete;
}

SettingsRead ReadSettingsStream(int fd, std::string& text, std::string& error) {
  bool more = false;
  if (!ReadUpTo(fd, kSettingsReadLimit, text, more)) {
    error = std::strerror(errno);
    return SettingsRead::kNoFile;
  }
  // The first 1 MiB stays in `text`, so a caller must look at the result before using it as a
  // whole file.
  if (more) {
    error = fmt::format("larger than {}, the most input_server reads of a settings file",
                        kSettingsReadLimitWords);
    return SettingsRead::kTooLarge;
  }
  return SettingsRead::kRead;
}

SettingsRead ReadSettingsFile(const std::string& path, std::string& text, std::string& error) {
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return ReadOpenedSettings(platform::FileDescriptor(fd), text, error);
}

SettingsRead ReadBootSettingsFile(const std::string& boot_directory, std::string_view boot_path,
                                  std::string& text, std::string& error) {
  return ReadOpenedSettings(
      platform::OpenPlatformPathIn(boot_directory, boot_path, O_RDONLY | O_NONBLOCK | O_NOCTTY),
      text, error);
}
