// One effect of the add-on as the trace writer's queue holds it: everything the line needs, owned,
// so that the thread that caused the effect hands it over and goes on, and the line is formatted
// later on the writer's thread. An enqueued message is moved in as it is; every other effect is a
// copy of what the observer was given, whose texts are valid only during its call.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "platform/Message.h"
#include "platform/control/Observer.h"
#include "trace/trace_format.h"

namespace trace {
namespace record {

struct Registered {
  platform::RegisteredDevice device;
};
struct FileWritten {
  std::string path;
  std::string bytes;
};
struct ConfigurationSet {
  std::string device;
  uint32 index;
  status_t result;
};
struct ControlTransfer {
  std::string device;
  platform::ControlRequest request;
  status_t result;
};
struct ThreadStarted {
  thread_id id;
  std::string name;
  int32 priority;
};
struct ThreadEnded {
  thread_id id;
  std::string name;
};
struct ShellCommand {
  std::string command_line;
};
struct Launched {
  std::string path;
  status_t result;
};
struct WorkspaceActivated {
  int32 index;
};
struct TeamMinimized {
  BRect frame;
  team_id team;
  bool zoom;
};
// The message is held apart, so that a record stays small in the queue.
struct MessageSent {
  std::string signature;
  std::unique_ptr<BMessage> message;
};

}  // namespace record

using Record =
    std::variant<std::unique_ptr<BMessage>, record::Registered, record::FileWritten,
                 record::ConfigurationSet, record::ControlTransfer, record::ThreadStarted,
                 record::ThreadEnded, record::ShellCommand, record::Launched,
                 record::WorkspaceActivated, record::TeamMinimized, record::MessageSent>;

// The record's line in `format`, without its newline.
std::string FormatRecord(const TraceFormat& format, const Record& record);

}  // namespace trace
