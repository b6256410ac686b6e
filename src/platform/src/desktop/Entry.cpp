#include "platform/desktop/Entry.h"

#include <cerrno>
#include <filesystem>
#include <optional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/control/BootDirectory.h"

namespace {

// As many links as the kernel follows in one path before it gives up.
constexpr int kMaxLinks = 16;

std::optional<std::string> ReadLink(const std::string& local) {
  std::vector<char> target(256);
  for (;;) {
    const ssize_t length = ::readlink(local.c_str(), target.data(), target.size());
    if (length < 0) return std::nullopt;
    if (static_cast<size_t>(length) < target.size()) return std::string(target.data(), length);
    target.resize(target.size() * 2);
  }
}

// The directory an entry sits in must exist for the entry to be named at all.
status_t CheckPlace(const std::string& local) {
  struct stat info;
  if (::lstat(local.c_str(), &info) == 0) return B_OK;
  if (errno != ENOENT) return errno == EACCES ? B_PERMISSION_DENIED : B_ENTRY_NOT_FOUND;
  std::string directory = std::filesystem::path(local).parent_path().string();
  if (directory.empty()) directory = ".";
  if (::stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return B_OK;
  return B_ENTRY_NOT_FOUND;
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
  std::optional<std::string> local = platform::ResolvePath(platform_path);
  if (!local) return status_ = B_ENTRY_NOT_FOUND;

  // Links are followed in platform terms, so an absolute target under /boot stays in the boot
  // directory.
  for (int links = 0; traverse; ++links) {
    struct stat info;
    if (::lstat(local->c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    if (links == kMaxLinks) return status_ = B_LINK_LIMIT;
    const std::optional<std::string> target = ReadLink(*local);
    if (!target) return status_ = B_ENTRY_NOT_FOUND;
    const std::filesystem::path next(*target);
    platform_path = next.is_absolute()
                        ? next.string()
                        : (std::filesystem::path(platform_path).parent_path() / next).string();
    local = platform::ResolvePath(platform_path);
    if (!local) return status_ = B_ENTRY_NOT_FOUND;
  }

  const status_t status = CheckPlace(*local);
  if (status != B_OK) return status_ = status;
  ref_.path = std::move(platform_path);
  ref_.local_path = std::move(*local);
  return status_ = B_OK;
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
