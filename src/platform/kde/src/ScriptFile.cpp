/*
 * Puts a script's text into a fresh private directory and removes both when the object goes. Write
 * creates the ScriptFile as soon as the directory exists, so when a later step fails, destroying
 * the object clears away what was made.
 */
#include "ScriptFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fmt/format.h>

namespace platform::kde {
namespace {

// $XDG_RUNTIME_DIR is the user's own; a root process on another user's session has none of its
// own there, and /tmp with a private directory does as well.
std::string ParentDirectory(uid_t reader) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime == '/' && reader == geteuid()) return runtime;
  return "/tmp";
}

bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = write(fd, text.data() + done, text.size() - done);
    // Interrupted by a signal before any byte was written, so the same piece is tried again. A
    // short write is no failure either: `done` moves on and the loop sends the rest.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

}  // namespace

std::unique_ptr<ScriptFile> ScriptFile::Write(const std::string& text, uid_t reader,
                                              std::string& error) {
  std::string pattern = ParentDirectory(reader) + "/scrollwick-kwin-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable, null-terminated buffer.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) {
    error = fmt::format("cannot make a directory for the KWin script in {} ({})",
                        ParentDirectory(reader), std::strerror(errno));
    return nullptr;
  }
  std::unique_ptr<ScriptFile> file(
      new ScriptFile(buffer.data(), std::string(buffer.data()) + "/bridge.js"));
  const int fd = open(file->path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  bool written = fd >= 0 && WriteAll(fd, text);
  if (written && reader != geteuid()) {
    // A group of -1 leaves the group as it is; only the owner changes.
    written = fchown(fd, reader, static_cast<gid_t>(-1)) == 0 &&
              chown(file->directory_.c_str(), reader, static_cast<gid_t>(-1)) == 0;
  }
  // Saved before close, which may overwrite errno.
  const int saved = errno;
  if (fd >= 0) close(fd);
  if (!written) {
    error = fmt::format("cannot write the KWin script {} ({})", file->path_, std::strerror(saved));
    return nullptr;
  }
  return file;
}

// The file goes first, since rmdir removes only an empty directory. Clearing the paths makes a
// second call, such as the destructor's, do nothing.
void ScriptFile::Remove() {
  if (!path_.empty()) unlink(path_.c_str());
  if (!directory_.empty()) rmdir(directory_.c_str());
  path_.clear();
  directory_.clear();
}

ScriptFile::~ScriptFile() {
  Remove();
}

}  // namespace platform::kde
