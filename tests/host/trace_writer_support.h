// What the trace writer's tests share: the text form, a record that makes a short line, and what a
// stream holds from its start.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "trace/trace_format.h"
#include "trace/trace_writer.h"

namespace trace_writer_test {

inline const trace::TraceFormat& Text() {
  static const std::unique_ptr<trace::TraceFormat> format = trace::MakeTextFormat();
  return *format;
}

inline trace::Record Workspace(int index) {
  return platform::Effect(platform::effect::WorkspaceActivation{index});
}

inline std::string Contents(std::FILE* stream) {
  std::string text;
  char buffer[65536];
  for (ssize_t count; (count = ::pread(fileno(stream), buffer, sizeof buffer,
                                       static_cast<off_t>(text.size()))) > 0;) {
    text.append(buffer, static_cast<size_t>(count));
  }
  return text;
}

}  // namespace trace_writer_test
