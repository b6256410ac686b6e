#include "platform/desktop/Entry.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/control/BootPaths.h"

namespace {

// As many links as the kernel follows in one path before it gives up.
constexpr int kMaxLinks = 16;

bool IsBootPath(const std::string& path) {
  return path == "/boot" || path.starts_with("/boot/");
}

std::optional<std::string> ReadLinkAt(int directory, const std::string& name) {
  std::vector<char> target(256);
  for (;;) {
    const ssize_t length = ::readlinkat(directory, name.c_str(), target.data(), target.size());
    if (length < 0) return std::nullopt;
    if (static_cast<size_t>(length) < target.size()) return std::string(target.data(), length);
    target.resize(target.size() * 2);
  }
}

// Where a link at `link_path` leads, as a platform path. Inside the boot directory an absolute
// target is one of the boot directory's too: "/boot/x" is its x, and any other, as in a chroot,
// is taken from its top.
std::string FollowLink(const std::string& link_path, const std::string& target) {
  const std::filesystem::path next(target);
  if (!next.is_absolute()) return (std::filesystem::path(link_path).parent_path() / next).string();
  if (!IsBootPath(link_path) || IsBootPath(target)) return target;
  return "/boot" + target;
}

status_t StatusOf(int error) {
  return error == EACCES ? B_PERMISSION_DENIED : B_ENTRY_NOT_FOUND;
}

}  // namespace

BEntry::BEntry(const char* path, bool traverse) {
  SetTo(path, traverse);
}

BEntry::~BEntry() = default;

status_t BEntry::SetTo(const char* path, bool traverse) {
  Unset();
  if (path == nullptr) return status_ = B_BAD_VALUE;
  std::string platform_path = path;
  if (platform_path.empty()) return status_ = B_ENTRY_NOT_FOUND;

  // The entry's directory is opened by the kernel, inside the boot directory for a /boot path; a
  // link at the end is followed here, one step at a time, in platform terms.
  for (int links = 0;; ++links) {
    const std::optional<platform::PlacedName> place = platform::OpenPlace(platform_path);
    if (!place) return status_ = StatusOf(errno);
    const int directory = place->directory.Get();
    struct stat info;
    const bool present = ::fstatat(directory, place->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (!present && errno != ENOENT) return status_ = StatusOf(errno);
    if (traverse && present && S_ISLNK(info.st_mode)) {
      if (links == kMaxLinks) return status_ = B_LINK_LIMIT;
      const std::optional<std::string> target = ReadLinkAt(directory, place->name);
      if (!target) return status_ = B_ENTRY_NOT_FOUND;
      platform_path = FollowLink(platform_path, *target);
      continue;
    }
    std::string local = platform::DescriptorPath(directory);
    if (local.empty()) return status_ = B_ENTRY_NOT_FOUND;
    if (place->name != ".") local += (local.ends_with('/') ? "" : "/") + place->name;
    ref_.path = std::move(platform_path);
    ref_.local_path = std::move(local);
    return status_ = B_OK;
  }
}

void BEntry::Unset() {
  status_ = B_NO_INIT;
  ref_ = entry_ref{};
}

bool BEntry::Exists() const {
  struct stat info;
  return status_ == B_OK && ::lstat(ref_.local_path.c_str(), &info) == 0;
}

status_t BEntry::GetRef(entry_ref* ref) const {
  if (ref == nullptr) return B_BAD_VALUE;
  if (status_ != B_OK) return status_;
  *ref = ref_;
  return B_OK;
}
