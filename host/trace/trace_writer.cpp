/*
 * Holds one lock across text, newline and flush, so no other WriteLine comes between them.
 */
#include "trace/trace_writer.h"

namespace trace {

void TraceWriter::WriteLine(std::string_view line) {
  std::lock_guard lock(mutex_);
  std::fwrite(line.data(), 1, line.size(), stream_);
  std::fputc('\n', stream_);
  std::fflush(stream_);
}

}  // namespace trace
