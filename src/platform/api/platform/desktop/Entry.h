// entry_ref and BEntry: a named place in the file system, which need not exist yet.
//
// Paths are platform paths: those under /boot live in the boot directory (see ResolvePath), as for
// BFile; others are taken as they are.
#pragma once

#include <string>

#include "platform/SupportDefs.h"

struct entry_ref {
  // The platform path that names the entry, as the caller gave it or a link led to; empty for none.
  std::string path;
  // Where that entry is on this machine.
  std::string local_path;

  friend bool operator==(const entry_ref&, const entry_ref&) = default;
};

class BEntry {
 public:
  BEntry() = default;
  // Without `traverse`, a symbolic link at the end of the path is the entry itself.
  explicit BEntry(const char* path, bool traverse = false);
  ~BEntry();
  BEntry(const BEntry&) = default;
  BEntry& operator=(const BEntry&) = default;

  // B_OK when the path names an entry whose directory exists, whether or not the entry does.
  status_t SetTo(const char* path, bool traverse = false);
  void Unset();
  status_t InitCheck() const { return status_; }
  // Whether something (a dangling link included) is there.
  bool Exists() const;
  status_t GetRef(entry_ref* ref) const;

 private:
  status_t status_ = B_NO_INIT;
  entry_ref ref_;
};
