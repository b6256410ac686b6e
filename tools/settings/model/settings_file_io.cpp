/*
 * Reads the settings file whole into memory and replaces it through a temporary file in the same
 * folder. WriteSettingsFile first reads the file again and compares it with what the caller
 * opened. It then fills, syncs and closes the temporary, and only after that renames it over the
 * old name, so a failure before the rename leaves the old file as it was.
 */
#include "settings_file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include <fmt/format.h>

namespace fs = std::filesystem;

namespace settings_model {
namespace {

// Far more than five entries of the longest texts; a larger file is not a settings file.
constexpr size_t kLargest = 1 << 20;

// Owns one descriptor. Copying is deleted because two owners would close the same number twice.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  // close(2)'s own result, which reports a write the kernel could not finish.
  bool Close() {
    // The member is cleared first so that the destructor does not close the number again, even
    // when close reports an error.
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// write may take fewer bytes than offered: if 4,096 of 10,000 are taken, the next round offers the
// other 5,904. A result of zero counts as failure, so the loop cannot spin.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// Reads errno, so call it before anything else that could change it.
std::string SystemError(std::string_view doing, const fs::path& path) {
  return fmt::format("cannot {} {}: {}", doing, path.string(), std::strerror(errno));
}

// A fresh file beside the settings file, made by this call alone.
int MakeTemporary(int folder, const std::string& name, std::string& temporary) {
  std::random_device seed;
  std::mt19937 pick(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = fmt::format(".{}.{:08x}", name, pick());
    const int fd = ::openat(folder, temporary.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // O_EXCL makes a taken name fail with EEXIST, and only that is worth another name; other
    // errors return at once with errno intact for the caller.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

bool ReadSettingsFile(const fs::path& path, OpenedFile& file, std::string& error) {
  file = OpenedFile{};
  std::error_code failure;
  // Looks at the link itself, so a dangling link is still reported although the open below finds
  // no file.
  if (fs::is_symlink(path, failure)) file.link_target = fs::read_symlink(path, failure);
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return true;
    error = SystemError("read", path) + " (check its permissions)";
    return false;
  }
  struct stat status {};
  // Opening a folder read-only succeeds, so it has to be caught here, before read fails on it.
  if (::fstat(fd.get(), &status) == 0 && S_ISDIR(status.st_mode)) return true;
  char buffer[8192];
  for (;;) {
    const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      error = SystemError("read", path);
      return false;
    }
    if (count == 0) break;
    file.text.append(buffer, static_cast<size_t>(count));
    // Tested after each chunk, so at most one buffer beyond the limit is held; exactly 1,048,576
    // bytes still pass.
    if (file.text.size() > kLargest) {
      error = fmt::format(
          "{} is larger than 1 MiB, which no settings file is; check that it is "
          "the right file",
          path.string());
      return false;
    }
  }
  file.exists = true;
  return true;
}

bool WriteSettingsFile(const fs::path& path, std::string_view text,
                       const std::optional<std::string>& expected, std::string& error) {
  OpenedFile now;
  if (!ReadSettingsFile(path, now, error)) return false;
  // No file and an empty file differ here: nullopt matches only the first, an empty string only
  // the second.
  if (now.exists != expected.has_value() || (expected && now.text != *expected)) {
    error = fmt::format(
        "{} has changed since it was opened; revert to read it again, then make "
        "the changes anew",
        path.string());
    return false;
  }
  // ReadSettingsFile reports a folder as no file, so it can pass the comparison above.
  // symlink_status does not follow links, so a link to a folder goes on to be replaced.
  if (fs::is_directory(fs::symlink_status(path))) {
    error = fmt::format("cannot save {}: a folder is in its place; move it away", path.string());
    return false;
  }

  const fs::path folder_path = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  std::error_code failure;
  fs::create_directories(folder_path, failure);
  if (failure) {
    error = fmt::format("cannot make the folder {}: {}", folder_path.string(), failure.message());
    return false;
  }
  // Creation, rename and removal all go through this descriptor, so they act on the same folder
  // even if its path changes meanwhile.
  Descriptor folder(::open(folder_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) {
    error = SystemError("open the folder", folder_path);
    return false;
  }
  const std::string name = path.filename().string();
  std::string temporary;
  Descriptor file(MakeTemporary(folder.get(), name, temporary));
  if (file.get() < 0) {
    error = SystemError("write in the folder", folder_path);
    return false;
  }
  // The mode asked for at creation is cut by the umask; the file is the user's alone either way.
  const bool written = ::fchmod(file.get(), 0600) == 0 && WriteAll(file.get(), text) &&
                       ::fsync(file.get()) == 0 && file.Close();
  if (!written || ::renameat(folder.get(), temporary.c_str(), folder.get(), name.c_str()) != 0) {
    // The message is built before the temporary is removed, since unlinkat could change errno.
    error = SystemError("save", path);
    ::unlinkat(folder.get(), temporary.c_str(), 0);
    return false;
  }
  // The new name lasts through a crash only once the folder is on disk too.
  ::fsync(folder.get());
  return true;
}

}  // namespace settings_model
