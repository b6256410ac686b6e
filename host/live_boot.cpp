#include "live_boot.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include "file_text.h"
#include "notes.h"
#include "platform/control/BootPaths.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSettingsFolder = "/boot/home/config/settings";
constexpr const char* kSettingsPath = "/boot/home/config/settings/intelliMouse";

}  // namespace

bool PrepareLiveBoot(const fs::path& boot, std::string& error) {
  std::error_code failure;
  const fs::path absolute = fs::absolute(boot, failure);
  if (!failure) fs::create_directories(absolute, failure);
  if (failure) {
    error = fmt::format("cannot make the boot directory {}: {}", boot.string(), failure.message());
    return false;
  }
  // Inside the boot directory as the add-on will see it: links there lead nowhere outside, and
  // whatever is at the file's place already, a file, a link or a folder, is the user's.
  const std::string root = absolute.string();
  const fs::path settings = SettingsFileIn(boot);
  if (!platform::MakePlatformDirectoriesIn(root, kSettingsFolder)) {
    error = fmt::format("cannot make the folder {}: {}", settings.parent_path().string(),
                        std::strerror(errno));
    return false;
  }
  const std::optional<platform::PlacedName> place = platform::OpenPlaceIn(root, kSettingsPath);
  if (!place) {
    error = fmt::format("cannot make the folder {}: {}", settings.parent_path().string(),
                        std::strerror(errno));
    return false;
  }
  const platform::FileDescriptor file(openat(place->directory.Get(), place->name.c_str(),
                                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                             0600));
  if (!file.IsOpen()) {
    if (errno == EEXIST) return true;
    error = fmt::format("cannot write the settings file {}: {}", settings.string(),
                        std::strerror(errno));
    return false;
  }
  if (!WriteAll(file.Get(), kFirstRunSettings)) {
    error = fmt::format("cannot write the settings file {}: {}", settings.string(),
                        std::strerror(errno));
    // Half a file would be taken for the user's own at the next run, and never made whole.
    unlinkat(place->directory.Get(), place->name.c_str(), 0);
    return false;
  }
  notes::Note(
      fmt::format("made the settings file {}: buttons 0 to 2 are the left, right and middle "
                  "mouse buttons, the two side buttons go back and forward in the browser (edit "
                  "it, then send SIGHUP to re-read it)",
                  settings.string()));
  return true;
}
