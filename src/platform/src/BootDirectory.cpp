/*
 * Maps paths under /boot to a local directory that can be set or cleared at run time. A mutex
 * guards the setting, and readers get a copy, so a later change cannot touch what they hold.
 */
#include "platform/control/BootDirectory.h"

#include <filesystem>
#include <mutex>

namespace platform {
namespace {

std::mutex boot_mutex;
std::optional<std::string> boot_directory;

constexpr std::string_view kBoot = "/boot";

}  // namespace

void SetBootDirectory(std::string directory) {
  std::lock_guard lock(boot_mutex);
  boot_directory = std::move(directory);
}

void ClearBootDirectory() {
  std::lock_guard lock(boot_mutex);
  boot_directory.reset();
}

std::optional<std::string> BootDirectory() {
  std::lock_guard lock(boot_mutex);
  return boot_directory;
}

// Other paths come back as they are; /boot paths give nothing while no directory is set. With root
// "/tmp/b", "/boot/a/../../x" loses its prefix, normalises to "/x" and becomes "/tmp/b/x".
std::optional<std::string> ResolvePath(std::string_view path) {
  // The prefix must end the path or be followed by a slash, so "/bootstrap" does not count as
  // under /boot.
  const bool under_boot =
      path.starts_with(kBoot) && (path.size() == kBoot.size() || path[kBoot.size()] == '/');
  if (!under_boot) return std::string(path);

  std::optional<std::string> root = BootDirectory();
  if (!root) return std::nullopt;

  // Normalised from the root, ".." stops at the boot directory as it would at a chroot's root.
  const std::filesystem::path inside =
      std::filesystem::path("/" + std::string(path.substr(kBoot.size()))).lexically_normal();
  std::string local = *root;
  const std::string rest = inside.relative_path().string();
  if (!rest.empty() && rest != ".") {
    if (local.empty() || local.back() != '/') local += '/';
    local += rest;
  }
  return local;
}

}  // namespace platform
