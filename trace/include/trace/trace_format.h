// How one effect of the add-on reads as one line of the trace. The text form is for people; the
// JSON form gives each line as an object with a "kind" member, for programs.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Message.h"
#include "platform/control/Effect.h"

namespace trace {

// Each form is a visitor of the platform's effects: one overload per kind of effect, so a new kind
// that a form does not render is a compile error there.
class TraceFormat {
 public:
  virtual ~TraceFormat() = default;

  // The line of an effect; a registration of several devices has one line per device, joined by
  // '\n', and one of none is empty.
  virtual std::string Line(const platform::Effect& effect) const = 0;
  // The line of an enqueued message.
  virtual std::string Event(const BMessage& message) const = 0;
};

std::unique_ptr<TraceFormat> MakeTextFormat();
std::unique_ptr<TraceFormat> MakeJsonFormat();

// A JSON string of bytes: each byte 0x80 to 0xFF as the code point of the same value.
std::string JsonString(std::string_view bytes);

// Shared by both forms.
// A registration's line for each device, joined by '\n'.
std::string RegistrationLines(
    const platform::effect::Registration& registration,
    const std::function<std::string(const platform::RegisteredDevice&)>& device_line);
// "ok" for B_OK, else the status' name ("B_ERROR", ...) or its number.
std::string StatusName(status_t status);
// "pointing", "keyboard", "undefined", or the number.
std::string DeviceTypeName(input_device_type type);
// The shortest text that reads back as the same float, with a ".0" on whole numbers so that it
// still reads as a float; "nan", "inf" and "-inf" for the rest.
std::string FloatText(float value);

}  // namespace trace
