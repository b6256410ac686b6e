#include "settings_file.h"

#include <cerrno>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_text.h"
#include "live_boot.h"
#include "platform/control/BootPaths.h"

namespace {

constexpr const char* kFolder = "/boot/home/config/settings";
constexpr const char* kPath = "/boot/home/config/settings/intelliMouse";
constexpr const char* kName = "intelliMouse";

// A new file beside the settings file that nobody else has made: its name, open for writing.
platform::FileDescriptor MakeTemporary(int folder, std::string& name) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 16; ++attempt) {
    name = fmt::format(".{}.{:016x}", kName, random());
    platform::FileDescriptor file(
        openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.IsOpen() || errno != EEXIST) return file;
  }
  return {};
}

}  // namespace

SettingsFile::SettingsFile(std::string boot)
    : boot_(std::move(boot)), host_path_(SettingsFileIn(boot_).string()) {}

std::optional<std::string> SettingsFile::Read(std::string& error) const {
  // Non-blocking, so that a FIFO in the file's place is refused rather than waited on.
  const platform::FileDescriptor file =
      platform::OpenPlatformPathIn(boot_, kPath, O_RDONLY | O_NONBLOCK);
  struct stat info;
  if (!file.IsOpen() || fstat(file.Get(), &info) != 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  if (!S_ISREG(info.st_mode)) {
    error = S_ISDIR(info.st_mode) ? "it is a folder" : "it is not a regular file";
    return std::nullopt;
  }
  std::string text;
  if (!ReadAll(file.Get(), text)) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  return text;
}

bool SettingsFile::Replace(std::string_view text, std::string& error) const {
  const auto fail = [&](const char* doing) {
    error = fmt::format("cannot {} {}: {}", doing, host_path_, std::strerror(errno));
    return false;
  };
  if (!platform::MakePlatformDirectoriesIn(boot_, kFolder)) return fail("make the folder of");
  // The folder as the kernel resolved it inside the boot directory; everything after is relative
  // to it, so a link swapped in meanwhile leads nowhere else.
  const platform::FileDescriptor folder =
      platform::OpenPlatformPathIn(boot_, kFolder, O_PATH | O_DIRECTORY);
  if (!folder.IsOpen()) return fail("open the folder of");
  std::string temporary;
  platform::FileDescriptor file = MakeTemporary(folder.Get(), temporary);
  if (!file.IsOpen()) return fail("make a new file beside");
  // The mode asked for at creation is narrowed by the umask; the file is the owner's alone.
  const bool written = fchmod(file.Get(), 0600) == 0 && WriteAll(file.Get(), text) &&
                       fsync(file.Get()) == 0 && close(file.Release()) == 0;
  if (!written || renameat(folder.Get(), temporary.c_str(), folder.Get(), kName) != 0) {
    const int reason = errno;
    unlinkat(folder.Get(), temporary.c_str(), 0);
    errno = reason;
    return fail("write");
  }
  // The rename itself lasts once the folder is on the disk too.
  const platform::FileDescriptor synced(
      openat(folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (synced.IsOpen()) fsync(synced.Get());
  return true;
}
