// The bridge script on disk for KWin to read: a file only its reader may read, in a directory of
// its own that only its reader may enter, both gone with the object.
//
// KWin reads it as its own user; when that is another user than this process' (a root input_server
// on a user's session), the directory and file are given to that user, still closed to others.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace platform::kde {

class ScriptFile {
 public:
  // Null, with `error` saying why, when the file cannot be written.
  static std::unique_ptr<ScriptFile> Write(const std::string& text, uid_t reader,
                                           std::string& error);
  ~ScriptFile();
  ScriptFile(const ScriptFile&) = delete;
  ScriptFile& operator=(const ScriptFile&) = delete;

  const std::string& Path() const { return path_; }
  void Remove();

 private:
  ScriptFile(std::string directory, std::string path)
      : directory_(std::move(directory)), path_(std::move(path)) {}

  std::string directory_;
  std::string path_;
};

}  // namespace platform::kde
