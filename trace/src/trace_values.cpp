/*
 * Turns status codes, input device types, floats and device registrations into text. The functions
 * share no state and do not call one another. A status or device type without a name here comes
 * out as its decimal number, so the value still shows.
 */
#include <cmath>

#include <fmt/format.h>

#include "platform/InputServerDevice.h"
#include "trace/trace_format.h"

namespace trace {

std::string StatusName(status_t status) {
  switch (status) {
    case B_OK:
      return "ok";
    case B_ERROR:
      return "B_ERROR";
    case B_NO_MEMORY:
      return "B_NO_MEMORY";
    case B_IO_ERROR:
      return "B_IO_ERROR";
    case B_PERMISSION_DENIED:
      return "B_PERMISSION_DENIED";
    case B_BAD_INDEX:
      return "B_BAD_INDEX";
    case B_BAD_TYPE:
      return "B_BAD_TYPE";
    case B_BAD_VALUE:
      return "B_BAD_VALUE";
    case B_NAME_NOT_FOUND:
      return "B_NAME_NOT_FOUND";
    case B_TIMED_OUT:
      return "B_TIMED_OUT";
    case B_CANCELED:
      return "B_CANCELED";
    case B_NO_INIT:
      return "B_NO_INIT";
    case B_BUSY:
      return "B_BUSY";
    case B_NOT_ALLOWED:
      return "B_NOT_ALLOWED";
    case B_BAD_THREAD_ID:
      return "B_BAD_THREAD_ID";
    case B_BAD_TEAM_ID:
      return "B_BAD_TEAM_ID";
    case B_BAD_PORT_ID:
      return "B_BAD_PORT_ID";
    case B_LAUNCH_FAILED:
      return "B_LAUNCH_FAILED";
    case B_LINK_LIMIT:
      return "B_LINK_LIMIT";
    case B_ENTRY_NOT_FOUND:
      return "B_ENTRY_NOT_FOUND";
    case B_DEV_NOT_READY:
      return "B_DEV_NOT_READY";
    default:
      return std::to_string(status);
  }
}

std::string DeviceTypeName(input_device_type type) {
  switch (type) {
    case B_POINTING_DEVICE:
      return "pointing";
    case B_KEYBOARD_DEVICE:
      return "keyboard";
    case B_UNDEFINED_DEVICE:
      return "undefined";
  }
  // Reached by a value outside the enumerators above, which an enum can still hold.
  return std::to_string(static_cast<int32>(type));
}

std::string FloatText(float value) {
  // NaN and infinity return early because their text has neither a point nor an exponent, and the
  // suffix below would make "inf.0".
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  std::string text = fmt::format("{}", value);
  // Keeps a whole number recognisable as a float: 2 becomes "2.0", while "0.5" and "1e+20" stay as
  // they are.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string RegistrationLines(
    const platform::effect::Registration& registration,
    const std::function<std::string(const platform::RegisteredDevice&)>& device_line) {
  std::string lines;
  for (const platform::RegisteredDevice& device : registration.devices) {
    // Separates lines without a trailing newline; a registration without devices gives an empty
    // string.
    if (!lines.empty()) lines += '\n';
    lines += device_line(device);
  }
  return lines;
}

}  // namespace trace
