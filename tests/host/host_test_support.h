// What the host's tests share: where the binaries and examples are, a temporary directory, and
// reading traces.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace host_testing {

inline const std::string kHostPath = INPUT_SERVER_PATH;
inline const std::string kAddonPath = ADDON_PATH;
inline const std::string kNoEntryAddonPath = NO_ENTRY_ADDON_PATH;
inline const std::string kHangUpPendingPath = HANG_UP_PENDING_PATH;
inline const std::filesystem::path kExamplesDir = EXAMPLES_DIR;
inline const std::filesystem::path kPackagingDir = PACKAGING_DIR;

// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

 private:
  std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& content);
std::vector<std::string> Lines(const std::string& text);
// The lines that begin with `prefix`.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix);
// The names of this process' threads, as the kernel has them.
std::vector<std::string> ThreadNames();
// Trace lines of one kind, each without its "when" value and thread id, which differ between a
// live run (real clock, the process' thread numbering) and its replay.
std::vector<std::string> Comparable(const std::string& trace, const std::string& kind);

}  // namespace host_testing
