// One line of the trace as the trace writer's queue holds it, so that the thread that caused it
// hands it over and goes on, and the line is formatted later on the writer's thread: an enqueued
// message, moved in as it is, or a copy of an effect, which owns its texts and message
// (platform/control/Effect.h). A kind of effect needs nothing here.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "platform/Message.h"
#include "platform/control/Effect.h"
#include "trace/trace_format.h"

namespace trace {

using Record = std::variant<std::unique_ptr<BMessage>, platform::Effect>;

// The record's line in `format`, without its newline; a registration of several devices has one
// line per device, joined by '\n', and one of none is empty.
std::string FormatRecord(const TraceFormat& format, const Record& record);

}  // namespace trace
