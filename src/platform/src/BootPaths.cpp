#include "platform/control/BootPaths.h"

#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/control/BootDirectory.h"

namespace platform {
namespace {

constexpr std::string_view kBoot = "/boot";

// The path inside the boot directory ("." for the directory itself), normalised so that ".." stops
// at its top; nothing for a path that is not under /boot.
std::optional<std::string> InsideBoot(std::string_view path) {
  const bool under_boot =
      path.starts_with(kBoot) && (path.size() == kBoot.size() || path[kBoot.size()] == '/');
  if (!under_boot) return std::nullopt;
  const std::string rest = std::filesystem::path("/" + std::string(path.substr(kBoot.size())))
                               .lexically_normal()
                               .relative_path()
                               .string();
  if (rest.empty() || rest == ".") return std::string(".");
  return rest.ends_with('/') ? rest.substr(0, rest.size() - 1) : rest;
}

FileDescriptor OpenBootRoot(const std::optional<std::string>& directory) {
  if (!directory) {
    errno = ENOENT;
    return {};
  }
  FileDescriptor root(::open(directory->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  // The link that makes "/boot/..." targets land in the boot directory; one that is there (or a
  // boot directory that cannot be written) is left as it is.
  if (root.IsOpen()) {
    const int saved = errno;
    [[maybe_unused]] const int made = ::symlinkat("/", root.Get(), "boot");
    errno = saved;
  }
  return root;
}

// openat2 has no wrapper in this C library; the kernel asks for a retry when a rename raced with
// the lookup.
FileDescriptor OpenInRoot(int root, const std::string& inside, int flags, mode_t mode) {
  open_how how{};
  how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
  how.mode = (flags & O_CREAT) != 0 ? mode : 0;
  how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
  for (int attempt = 0; attempt < 16; ++attempt) {
    const long fd = ::syscall(SYS_openat2, root, inside.c_str(), &how, sizeof how);
    if (fd >= 0) return FileDescriptor(static_cast<int>(fd));
    if (errno != EINTR && errno != EAGAIN) break;
  }
  return {};
}

}  // namespace

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

int FileDescriptor::Release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

namespace {

FileDescriptor OpenPathWithRoot(const std::optional<std::string>& boot_directory,
                                std::string_view path, int flags, mode_t mode) {
  const std::optional<std::string> inside = InsideBoot(path);
  if (!inside) {
    const std::string local(path);
    int fd;
    do {
      fd = ::open(local.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return FileDescriptor(fd);
  }
  const FileDescriptor root = OpenBootRoot(boot_directory);
  if (!root.IsOpen()) return {};
  return OpenInRoot(root.Get(), *inside, flags, mode);
}

std::optional<PlacedName> PlaceWithRoot(const std::optional<std::string>& boot_directory,
                                        std::string_view path) {
  const std::optional<std::string> inside = InsideBoot(path);
  const std::filesystem::path whole = inside ? *inside : std::string(path);
  std::string name = whole.filename().string();
  std::string directory = whole.parent_path().string();
  if (inside && *inside == ".") name = ".";
  if (directory.empty()) directory = whole.is_absolute() ? "/" : ".";
  if (name.empty()) name = ".";

  FileDescriptor opened;
  if (inside) {
    const FileDescriptor root = OpenBootRoot(boot_directory);
    if (!root.IsOpen()) return std::nullopt;
    opened = OpenInRoot(root.Get(), *inside == "." ? "." : directory, O_PATH | O_DIRECTORY, 0);
  } else {
    opened = FileDescriptor(::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  }
  if (!opened.IsOpen()) return std::nullopt;
  return PlacedName{std::move(opened), std::move(name)};
}

bool MakeDirectoriesWithRoot(const std::optional<std::string>& boot_directory,
                             std::string_view path) {
  const std::optional<std::string> inside = InsideBoot(path);
  if (!inside) {
    std::error_code failure;
    std::filesystem::create_directories(std::string(path), failure);
    if (failure) errno = failure.value();
    return !failure;
  }
  const FileDescriptor root = OpenBootRoot(boot_directory);
  if (!root.IsOpen()) return false;
  // One folder at a time, each made in the one before as the kernel resolved it.
  std::filesystem::path made;
  for (const std::filesystem::path& part : std::filesystem::path(*inside)) {
    if (part == ".") continue;
    const FileDescriptor parent =
        OpenInRoot(root.Get(), made.empty() ? "." : made.string(), O_PATH | O_DIRECTORY, 0);
    if (!parent.IsOpen()) return false;
    if (::mkdirat(parent.Get(), part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    made /= part;
  }
  const FileDescriptor last =
      OpenInRoot(root.Get(), made.empty() ? "." : made.string(), O_PATH | O_DIRECTORY, 0);
  return last.IsOpen();
}

}  // namespace

FileDescriptor OpenPlatformPath(std::string_view path, int flags, mode_t mode) {
  return OpenPathWithRoot(BootDirectory(), path, flags, mode);
}

std::optional<PlacedName> OpenPlace(std::string_view path) {
  return PlaceWithRoot(BootDirectory(), path);
}

bool MakePlatformDirectories(std::string_view path) {
  return MakeDirectoriesWithRoot(BootDirectory(), path);
}

FileDescriptor OpenPlatformPathIn(const std::string& boot_directory, std::string_view path,
                                  int flags, mode_t mode) {
  return OpenPathWithRoot(boot_directory, path, flags, mode);
}

std::optional<PlacedName> OpenPlaceIn(const std::string& boot_directory, std::string_view path) {
  return PlaceWithRoot(boot_directory, path);
}

bool MakePlatformDirectoriesIn(const std::string& boot_directory, std::string_view path) {
  return MakeDirectoriesWithRoot(boot_directory, path);
}

std::string DescriptorPath(int fd) {
  std::error_code failure;
  const std::filesystem::path path =
      std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), failure);
  return failure ? std::string() : path.string();
}

}  // namespace platform
