/*
 * Reads to the end in blocks of up to 64 KiB, appending to what `text` already holds; bytes read
 * before a failure stay there.
 */
#include "file_text.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

bool ReadAll(int fd, std::string& text) {
  char buffer[65536];
  for (;;) {
    const ssize_t count = read(fd, buffer, sizeof buffer);
    if (count == 0) return true;
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return false;
    text.append(buffer, static_cast<size_t>(count));
  }
}

bool ReadWholeFile(const std::string& path, std::string& text, std::string& error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const bool complete = fd >= 0 && ReadAll(fd, text);
  // Saved before close(), which may change errno.
  const int reason = errno;
  if (fd >= 0) close(fd);
  if (!complete) error = std::strerror(reason);
  return complete;
}
