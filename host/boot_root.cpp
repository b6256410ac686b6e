#include "boot_root.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <fmt/format.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_text.h"
#include "platform/control/BootPaths.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSettingsFolder = "/boot/home/config/settings";
constexpr const char* kToolFolder = "/boot/home/config/bin";

bool CopyContent(int from, int to) {
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(from, buffer, sizeof buffer);
    if (count == 0) return true;
    if (count < 0 && errno == EINTR) continue;
    if (count < 0 || !WriteAll(to, std::string_view(buffer, static_cast<size_t>(count))))
      return false;
  }
}

// Copies `source` to `name` in `folder` (a descriptor of the tool folder as the kernel resolved it
// inside the boot directory). The copy is written aside under a name of the host's own, made
// afresh (never through a link or a file that was there), then renamed over `name` in the same
// folder, so a tool that is running meanwhile is never half written and a link of that name is
// replaced rather than followed. False with errno set.
bool InstallOne(const fs::path& source, int folder, const std::string& name) {
  const platform::FileDescriptor input(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!input.IsOpen()) return false;
  const std::string aside = "." + name + ".new";
  // One left by a run that died is the host's own: it goes, whatever it is (a link goes itself).
  if (::unlinkat(folder, aside.c_str(), 0) != 0 && errno != ENOENT) return false;
  const platform::FileDescriptor output(
      ::openat(folder, aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
  if (!output.IsOpen()) return false;
  if (!CopyContent(input.Get(), output.Get()) || ::fchmod(output.Get(), 0755) != 0 ||
      ::renameat(folder, aside.c_str(), folder, name.c_str()) != 0) {
    const int reason = errno;
    ::unlinkat(folder, aside.c_str(), 0);
    errno = reason;
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<BootRoot> BootRoot::Prepare(const std::optional<std::string>& chosen,
                                            std::string& error) {
  std::error_code failure;
  std::unique_ptr<BootRoot> root;
  if (chosen) {
    const fs::path path = fs::absolute(*chosen, failure);
    if (!failure) fs::create_directories(path, failure);
    if (failure || !fs::is_directory(path)) {
      error = fmt::format("cannot use {} as the boot directory: {}", *chosen,
                          failure ? failure.message() : "not a directory");
      return nullptr;
    }
    root.reset(new BootRoot(path.lexically_normal().string(), false));
  } else {
    std::string pattern = (fs::temp_directory_path(failure) / "input_server-boot-XXXXXX").string();
    if (failure || mkdtemp(pattern.data()) == nullptr) {
      error = fmt::format("cannot create a temporary boot directory: {}",
                          failure ? failure.message() : std::strerror(errno));
      return nullptr;
    }
    root.reset(new BootRoot(pattern, true));
  }
  // Inside the directory the folders are made as the add-on's files are opened: a link there
  // leads nowhere outside it.
  if (!platform::MakePlatformDirectoriesIn(root->path_, kSettingsFolder)) {
    error =
        fmt::format("cannot lay out the boot directory {}: {}", root->path_, std::strerror(errno));
    return nullptr;
  }
  return root;
}

bool BootRoot::InstallTools(const std::string& directory, std::string& error) const {
  const auto failed = [&](const std::string& what) {
    error = fmt::format("cannot install the media tools in {}{}: {}",
                        (fs::path(path_) / "home/config/bin").string(), what, std::strerror(errno));
    return false;
  };
  if (!platform::MakePlatformDirectoriesIn(path_, kToolFolder)) return failed("");
  const std::optional<platform::PlacedName> place =
      platform::OpenPlaceIn(path_, std::string(kToolFolder) + "/clr");
  if (!place) return failed("");
  for (const char* tool : {"clr", "spctrl"}) {
    const fs::path source = fs::path(directory) / tool;
    std::error_code unreadable;  // a tool that is not there, or cannot be seen, is not copied
    if (!fs::is_regular_file(source, unreadable)) continue;
    if (!InstallOne(source, place->directory.Get(), tool)) {
      return failed(fmt::format(" ({})", tool));
    }
  }
  return true;
}

BootRoot::~BootRoot() {
  if (!temporary_) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}
