/*
 * Turns evdev events into the small reports of a wheel mouse. Add gathers motion in current_ and
 * button state in buttons_ until SYN_REPORT, when EndFrame queues the frame if it changes
 * anything. Take drains that queue from the front and splits a frame that moves too far for one
 * report. Button state carries over from frame to frame, while motion starts again at zero.
 */
#include "platform/usb/evdev/EvdevReports.h"

#include <algorithm>

namespace platform::usb {
namespace {

uint8_t ButtonBit(uint16_t code) {
  switch (code) {
    case BTN_LEFT:
      return 1u << 0;
    case BTN_RIGHT:
      return 1u << 1;
    case BTN_MIDDLE:
      return 1u << 2;
    case BTN_SIDE:
      return 1u << 3;
    case BTN_EXTRA:
      return 1u << 4;
    default:
      return 0;
  }
}

// As much of `left` as one signed byte of a report carries; taken off `left`.
uint8_t TakeByte(int64_t& left) {
  const int64_t part = std::clamp<int64_t>(left, INT8_MIN, INT8_MAX);
  left -= part;
  return static_cast<uint8_t>(static_cast<int8_t>(part));
}

}  // namespace

bool EvdevReports::Carries(uint16_t type, uint16_t code) {
  if (type == EV_KEY) return ButtonBit(code) != 0;
  if (type != EV_REL) return false;
  return code == REL_X || code == REL_Y || code == REL_WHEEL || code == REL_WHEEL_HI_RES;
}

void EvdevReports::Add(const input_event& event) {
  switch (event.type) {
    case EV_KEY:
      AddKey(event.code, event.value);
      break;
    case EV_REL:
      AddRelative(event.code, event.value);
      break;
    case EV_SYN:
      if (event.code == SYN_REPORT) EndFrame();
      // What moved in a frame cut short by the kernel is lost; the buttons come back right
      // through the resynchronisation that follows.
      if (event.code == SYN_DROPPED) current_ = Frame{};
      break;
    default:
      break;
  }
}

void EvdevReports::AddKey(uint16_t code, int32_t value) {
  // A code without a bit gives 0, which leaves buttons_ as it is either way; a key repeat (value
  // 2) counts as held.
  const uint8_t bit = ButtonBit(code);
  if (value != 0) {
    buttons_ |= bit;
  } else {
    buttons_ &= static_cast<uint8_t>(~bit);
  }
}

void EvdevReports::AddRelative(uint16_t code, int32_t value) {
  switch (code) {
    case REL_X:
      current_.x += value;
      break;
    case REL_Y:
      current_.y += value;
      break;
    case REL_WHEEL:
      if (!high_resolution_) current_.wheel += value;
      break;
    case REL_WHEEL_HI_RES:
      if (!high_resolution_) break;
      // The part of a notch left over keeps its sign and waits for later events, so turning back
      // cancels it.
      high_resolution_left_ += value;
      current_.wheel += high_resolution_left_ / kHighResolutionPerNotch;
      high_resolution_left_ %= kHighResolutionPerNotch;
      break;
    default:
      break;
  }
}

void EvdevReports::EndFrame() {
  Frame frame = current_;
  current_ = Frame{};
  frame.buttons = buttons_;
  // Compared with the last frame queued, if there is one, so a press and a release in successive
  // frames both go out even when neither has been taken yet.
  const uint8_t before = frames_.empty() ? reported_buttons_ : frames_.back().buttons;
  if (frame.buttons == before && frame.x == 0 && frame.y == 0 && frame.wheel == 0) return;
  frames_.push_back(frame);
}

bool EvdevReports::Take(EvdevReport& report) {
  if (frames_.empty()) return false;
  Frame& frame = frames_.front();
  // An x of 300 goes out as 127, 127 and 46 over three calls, each with the same buttons.
  report = {frame.buttons, TakeByte(frame.x), TakeByte(frame.y), TakeByte(frame.wheel)};
  if (frame.x == 0 && frame.y == 0 && frame.wheel == 0) {
    reported_buttons_ = frame.buttons;
    frames_.pop_front();
  }
  return true;
}

}  // namespace platform::usb
