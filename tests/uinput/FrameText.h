// Frames as tests compare them: each frame's events in order, without its SYN_REPORT, as
// "EV_KEY KEY_A 1", in libevdev's names.
#pragma once

#include <string>
#include <vector>

#include <linux/input.h>

#include "platform/uinput/Frame.h"

namespace uinput_testing {

using FrameText = std::vector<std::string>;

std::string Describe(const input_event& event);
// A run of events cut into frames at each SYN_REPORT; events after the last one make a frame
// that ends in "(no SYN_REPORT)".
std::vector<FrameText> Frames(const std::vector<input_event>& events);

// Keeps every frame written to it.
class FrameRecorder final : public platform::uinput::FrameWriter {
 public:
  bool Write(const platform::uinput::Frame& frame) override;
  std::vector<FrameText> Frames() const { return uinput_testing::Frames(events); }

  std::vector<input_event> events;
};

}  // namespace uinput_testing
