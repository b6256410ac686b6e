#include "trace/trace_writer.h"

#include <cerrno>
#include <cstring>

namespace trace {

void TraceWriter::WriteLine(std::string_view line) {
  {
    std::lock_guard lock(mutex_);
    if (error_) return;
    flockfile(stream_);
    const bool written = fwrite_unlocked(line.data(), 1, line.size(), stream_) == line.size() &&
                         fputc_unlocked('\n', stream_) != EOF && fflush_unlocked(stream_) == 0;
    const int error = errno;
    funlockfile(stream_);
    if (written) return;
    error_ = error != 0 ? error : EIO;
  }
  if (failed_) failed_();
}

void TraceWriter::Fail(int error) {
  {
    std::lock_guard lock(mutex_);
    if (error_) return;
    error_ = error != 0 ? error : EIO;
  }
  if (failed_) failed_();
}

std::optional<std::string> TraceWriter::Failure() const {
  std::lock_guard lock(mutex_);
  if (!error_) return std::nullopt;
  return std::string(std::strerror(*error_));
}

}  // namespace trace
