/*
 * Turns raw input events into text that tests can compare and print. The recorder gathers the
 * events of the frames written to it in one flat run, and Frames() later cuts that run at the
 * SYN_REPORTs.
 */
#include "uinput/FrameText.h"

#include <fmt/format.h>
#include <libevdev/libevdev.h>

namespace uinput_testing {

std::string Describe(const input_event& event) {
  // libevdev returns null for a type or code it has no name for, which becomes "?".
  const char* type = libevdev_event_type_get_name(event.type);
  const char* code = libevdev_event_code_get_name(event.type, event.code);
  return fmt::format("{} {} {}", type != nullptr ? type : "?", code != nullptr ? code : "?",
                     event.value);
}

std::vector<FrameText> Frames(const std::vector<input_event>& events) {
  std::vector<FrameText> frames;
  FrameText frame;
  for (const input_event& event : events) {
    if (event.type == EV_SYN && event.code == SYN_REPORT) {
      // A SYN_REPORT with nothing before it still yields an empty frame, so a stray one shows in a
      // comparison. The clear() gives the moved-from vector a known state before reuse.
      frames.push_back(std::move(frame));
      frame.clear();
      continue;
    }
    frame.push_back(Describe(event));
  }
  if (!frame.empty()) {
    frame.push_back("(no SYN_REPORT)");
    frames.push_back(std::move(frame));
  }
  return frames;
}

bool FrameRecorder::Write(const platform::uinput::Frame& frame) {
  // Held in a local so that begin() and end() belong to the same object.
  const auto written = frame.Events();
  events.insert(events.end(), written.begin(), written.end());
  return true;
}

}  // namespace uinput_testing
