// How one effect of the add-on reads as one line of the trace. The text form is for people; the
// JSON form gives each line as an object with a "kind" member, for programs.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/Message.h"
#include "platform/control/Observer.h"

namespace trace {

class TraceFormat {
 public:
  virtual ~TraceFormat() = default;

  virtual std::string Registered(const platform::RegisteredDevice& device) const = 0;
  virtual std::string Event(const BMessage& message) const = 0;
  virtual std::string FileWritten(std::string_view path, std::string_view bytes) const = 0;
  virtual std::string ConfigurationSet(std::string_view device, uint32 index,
                                       status_t result) const = 0;
  virtual std::string ControlTransfer(std::string_view device,
                                      const platform::ControlRequest& request,
                                      status_t result) const = 0;
  virtual std::string ThreadStarted(thread_id id, std::string_view name, int32 priority) const = 0;
  virtual std::string ThreadEnded(thread_id id, std::string_view name) const = 0;
  virtual std::string ShellCommand(std::string_view command_line) const = 0;
  virtual std::string Launched(std::string_view path, status_t result) const = 0;
  virtual std::string WorkspaceActivated(int32 index) const = 0;
  virtual std::string TeamMinimized(const BRect& frame, team_id team, bool zoom) const = 0;
  virtual std::string MessageSent(std::string_view signature, const BMessage& message) const = 0;
};

std::unique_ptr<TraceFormat> MakeTextFormat();
std::unique_ptr<TraceFormat> MakeJsonFormat();

// Shared by both forms.
// "ok" for B_OK, else the status' name ("B_ERROR", ...) or its number.
std::string StatusName(status_t status);
// "pointing", "keyboard", "undefined", or the number.
std::string DeviceTypeName(input_device_type type);
// The shortest text that reads back as the same float, with a ".0" on whole numbers so that it
// still reads as a float; "nan", "inf" and "-inf" for the rest.
std::string FloatText(float value);

}  // namespace trace
