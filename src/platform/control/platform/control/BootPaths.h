// Opening platform paths on this machine without ever leaving the boot directory.
//
// A /boot path is resolved by the kernel (openat2 with RESOLVE_IN_ROOT) with the boot directory as
// the root: "..", and symbolic links anywhere along the path, never lead out of it, as they could
// not lead out of a chroot. The boot directory holds a link "boot" to its own root, so that a link
// whose target is a /boot path resolves through the boot directory, as it would if that directory
// were the real /boot. Other paths are opened as they are.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace platform {

// Owns a file descriptor.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int Get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  int Release();

 private:
  int fd_ = -1;
};

// open(2) on a platform path, always close-on-exec. On failure the descriptor is not open and
// errno says why (ENOENT for a /boot path without a boot directory).
FileDescriptor OpenPlatformPath(std::string_view path, int flags, mode_t mode = 0);

// The directory a platform path's last component is in, opened with O_PATH, and that component's
// name ("." for the boot directory itself). Links in the directory's part are followed; the last
// component is not looked at.
struct PlacedName {
  FileDescriptor directory;
  std::string name;
};
std::optional<PlacedName> OpenPlace(std::string_view path);

// Makes every missing folder of a platform path (like mkdir -p); false with errno set.
bool MakePlatformDirectories(std::string_view path);

// The same three with the boot directory named by the caller rather than the run's: the host lays
// out and reads a boot directory before a run sets it and after the run clears it, and its own
// files there are confined just as the add-on's are.
FileDescriptor OpenPlatformPathIn(const std::string& boot_directory, std::string_view path,
                                  int flags, mode_t mode = 0);
std::optional<PlacedName> OpenPlaceIn(const std::string& boot_directory, std::string_view path);
bool MakePlatformDirectoriesIn(const std::string& boot_directory, std::string_view path);

// Where an open descriptor is on this machine: a path without links.
std::string DescriptorPath(int fd);

}  // namespace platform
