// A relative motion as the kernel's input layer delivers it: REL_X, REL_Y, then SYN_REPORT.
#pragma once

#include <linux/input.h>

#include <array>

namespace bench {

inline std::array<input_event, 3> MotionFrame(int dx, int dy) {
  std::array<input_event, 3> frame{};
  frame[0].type = EV_REL;
  frame[0].code = REL_X;
  frame[0].value = dx;
  frame[1].type = EV_REL;
  frame[1].code = REL_Y;
  frame[1].value = dy;
  frame[2].type = EV_SYN;
  frame[2].code = SYN_REPORT;
  return frame;
}

}  // namespace bench
