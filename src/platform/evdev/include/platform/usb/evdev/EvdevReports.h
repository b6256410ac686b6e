// Turns the kernel's input events of one mouse into the 4-byte wheel-mouse reports the add-on
// reads: buttons (left, right, middle, side, extra as bits 0-4), X, Y and the vertical wheel in
// notches, one report per frame (the events up to SYN_REPORT) that changed anything.
//
// A report holds signed bytes, the kernel's counts are 32-bit: a frame that moves further than a
// byte holds is split over as many reports as it takes, each with the frame's buttons, so nothing
// is lost or clipped. The split is made as the reports are taken, so a huge count costs time, not
// memory.
#pragma once

#include <linux/input.h>

#include <array>
#include <cstdint>
#include <deque>

namespace platform::usb {

inline constexpr size_t kEvdevReportSize = 4;
using EvdevReport = std::array<uint8_t, kEvdevReportSize>;

// What the kernel counts for one notch of a high-resolution wheel.
inline constexpr int32_t kHighResolutionPerNotch = 120;

class EvdevReports {
 public:
  // A mouse with a high-resolution wheel sends both REL_WHEEL_HI_RES and REL_WHEEL for the same
  // turn; only the former is counted then, accumulated into whole notches.
  explicit EvdevReports(bool high_resolution_wheel) : high_resolution_(high_resolution_wheel) {}

  // Whether a report carries what events of this type and code say: the five buttons, X, Y and
  // the vertical wheel at either resolution.
  static bool Carries(uint16_t type, uint16_t code);

  void Add(const input_event& event);
  // The next report, if a frame left one to take.
  bool Take(EvdevReport& report);
  bool Empty() const { return frames_.empty(); }

 private:
  struct Frame {
    uint8_t buttons = 0;
    int64_t x = 0;
    int64_t y = 0;
    int64_t wheel = 0;  // notches
  };

  void AddKey(uint16_t code, int32_t value);
  void AddRelative(uint16_t code, int32_t value);
  void EndFrame();

  const bool high_resolution_;
  uint8_t buttons_ = 0;               // as the events so far leave them
  uint8_t reported_buttons_ = 0;      // as the last frame taken into a report left them
  Frame current_;                     // motion of the frame under way
  int64_t high_resolution_left_ = 0;  // a turn of less than a notch, kept for the next
  std::deque<Frame> frames_;          // ended and not yet taken whole
};

}  // namespace platform::usb
