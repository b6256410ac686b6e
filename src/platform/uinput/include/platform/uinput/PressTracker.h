// Passes frames on and remembers which keys and buttons they left down, so that the virtual
// device can let go of all of them before it goes: a button held down on a device that vanishes
// stays down in some desktops until it is pressed again.
#pragma once

#include <bitset>

#include "platform/uinput/Frame.h"

namespace platform::uinput {

class PressTracker final : public FrameWriter {
 public:
  explicit PressTracker(FrameWriter& out) : out_(out) {}

  bool Write(const Frame& frame) override;
  // Releases everything still down, in one frame unless more than a frame holds; nothing when
  // nothing is down.
  void ReleaseAll();
  bool AnyDown() const { return down_.any(); }

 private:
  FrameWriter& out_;
  std::bitset<KEY_MAX + 1> down_;
};

}  // namespace platform::uinput
