// Passes frames on and remembers which keys and buttons they left down, and for which source, so
// that the virtual device can let go of what a source held when that source ends (a mouse pulled
// out) and of everything before it goes: a button held down on a device that vanishes stays down
// in some desktops until it is pressed again.
#pragma once

#include "platform/HeldInput.h"
#include "platform/uinput/Frame.h"

namespace platform::uinput {

class PressTracker final : public FrameWriter {
 public:
  // Frames of the sink's own (a text typed once it has been quiet, the releases): they leave
  // nothing held when they end.
  static constexpr InputSource kNoSource = 0;

  explicit PressTracker(FrameWriter& out) : out_(out) {}

  bool Write(const Frame& frame) override { return Write(frame, kNoSource); }
  // A key or button that a frame releases is up for every source, as it is on the device.
  bool Write(const Frame& frame, InputSource source);
  // Releases what `source` held that no other source holds.
  void ReleaseSource(InputSource source);
  // Releases everything still down, in one frame unless more than a frame holds; nothing when
  // nothing is down.
  void ReleaseAll();
  bool AnyDown() const { return held_.Any(); }

 private:
  void Release(const std::vector<uint32>& codes);

  FrameWriter& out_;
  HeldCodes held_;
};

}  // namespace platform::uinput
