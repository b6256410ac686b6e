#include "platform/File.h"

#include <cerrno>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/control/BootPaths.h"
#include "platform/control/Observer.h"

BFile::~BFile() {
  Unset();
}

status_t BFile::SetTo(const char* path, uint32 mode) {
  Unset();
  if (path == nullptr) return B_BAD_VALUE;
  int flags = 0;
  switch (mode & 0x3) {
    case B_WRITE_ONLY:
      flags |= O_WRONLY;
      break;
    case B_READ_WRITE:
      flags |= O_RDWR;
      break;
    default:
      flags |= O_RDONLY;
      break;
  }
  if (mode & B_CREATE_FILE) flags |= O_CREAT;
  if (mode & B_ERASE_FILE) flags |= O_TRUNC;
  if (mode & B_OPEN_AT_END) flags |= O_APPEND;

  // Opened without waiting, so that a FIFO in a file's place cannot hold up the caller (a load,
  // a re-read on a signal, a stop) until something opens its other end: with no writer it reads
  // as an empty file, and a log nobody reads is not written.
  platform::FileDescriptor fd =
      platform::OpenPlatformPath(path, flags | O_NONBLOCK | O_NOCTTY, 0644);
  if (!fd.IsOpen()) return errno == ENOENT ? B_ENTRY_NOT_FOUND : B_ERROR;
  // A folder opens for reading on Linux, but is no file: it reads as no file at all.
  struct stat info;
  if (::fstat(fd.Get(), &info) != 0) return B_ERROR;
  if (S_ISDIR(info.st_mode)) return B_IS_A_DIRECTORY;
  // Reads and writes after the open wait as a file's do.
  const int status_flags = ::fcntl(fd.Get(), F_GETFL);
  if (status_flags < 0 || ::fcntl(fd.Get(), F_SETFL, status_flags & ~O_NONBLOCK) != 0) {
    return B_ERROR;
  }
  fd_ = fd.Release();
  path_ = path;
  return B_OK;
}

void BFile::Unset() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  path_.clear();
}

ssize_t BFile::Read(void* buffer, size_t size) {
  if (fd_ < 0) return B_NO_INIT;
  ssize_t count;
  do {
    count = ::read(fd_, buffer, size);
  } while (count < 0 && errno == EINTR);
  if (count < 0) return B_IO_ERROR;
  return count;
}

ssize_t BFile::Write(const void* buffer, size_t size) {
  if (fd_ < 0) return B_NO_INIT;
  ssize_t count;
  do {
    count = ::write(fd_, buffer, size);
  } while (count < 0 && errno == EINTR);
  if (count < 0) return B_IO_ERROR;
  // The kernel may take fewer bytes than asked, so only those it took are reported.
  platform::CurrentObserver().Observe(platform::effect::FileWrite{
      path_, std::string_view(static_cast<const char*>(buffer), static_cast<size_t>(count))});
  return count;
}
