// BFile: a plain file, opened on a platform path.
#pragma once

#include <string>

#include <sys/types.h>

#include "platform/SupportDefs.h"

enum : uint32 {
  B_READ_ONLY = 0x0000,
  B_WRITE_ONLY = 0x0001,
  B_READ_WRITE = 0x0002,
  B_CREATE_FILE = 0x0200,
  B_ERASE_FILE = 0x0400,
  B_OPEN_AT_END = 0x0800,
};

class BFile {
 public:
  BFile() = default;
  ~BFile();
  BFile(const BFile&) = delete;
  BFile& operator=(const BFile&) = delete;

  // Opens `path` (see BootPaths.h: a /boot path never leads out of the boot directory) in `mode`,
  // closing what was open before. A folder is no file: B_IS_A_DIRECTORY.
  status_t SetTo(const char* path, uint32 mode);
  status_t InitCheck() const { return fd_ >= 0 ? B_OK : B_NO_INIT; }
  void Unset();

  // Reads or writes at the current position and moves it on. One Write is one write of the bytes,
  // so writers on several threads never split each other's records. Without an open file, both
  // fail and change nothing.
  ssize_t Read(void* buffer, size_t size);
  ssize_t Write(const void* buffer, size_t size);

 private:
  int fd_ = -1;
  std::string path_;
};
