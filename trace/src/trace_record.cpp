/*
 * Turns a record into text by handing whichever alternative it holds to the matching call of the
 * given format.
 */
#include "trace/trace_record.h"

namespace trace {
namespace {

struct LineOf {
  const TraceFormat& format;

  std::string operator()(const std::unique_ptr<BMessage>& message) const {
    // A message record must hold a non-null pointer here.
    return format.Event(*message);
  }
  std::string operator()(const platform::Effect& effect) const { return format.Line(effect); }
};

}  // namespace

std::string FormatRecord(const TraceFormat& format, const Record& record) {
  return std::visit(LineOf{format}, record);
}

}  // namespace trace
