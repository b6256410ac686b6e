// Frames of the uinput delivery as virtual pointer and keyboard requests: which device each code
// goes to, the wheels' directions, lengths and steps, and where the pointer's frame ends.
#include "platform/wayland/FrameRequests.h"

#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

namespace platform::wayland {
namespace {

// Turns each request into a line of text in the order received, so that one vector comparison
// checks the calls, their arguments and their order. Buttons are written in hex and keys in
// decimal, as the expected lines spell them.
class Recorder final : public VirtualInputRequests {
 public:
  void Motion(double dx, double dy) override { Say(fmt::format("motion {} {}", dx, dy)); }
  void Button(uint32_t button, bool pressed) override {
    Say(fmt::format("button {:#x} {}", button, pressed ? "down" : "up"));
  }
  void Wheel(WheelAxis axis, double length, int32_t discrete) override {
    Say(fmt::format("{} {} steps {}", axis == WheelAxis::kVertical ? "vertical" : "horizontal",
                    length, discrete));
  }
  void PointerFrame() override { Say("frame"); }
  void Key(uint32_t key, bool pressed) override {
    Say(fmt::format("key {} {}", key, pressed ? "down" : "up"));
  }
  std::vector<std::string> said;

 private:
  void Say(std::string text) { said.push_back(std::move(text)); }
};

struct Event {
  uint16_t type, code;
  int32_t value;
};

// An empty list of requests means that nothing at all may be sent, not even the pointer's frame.
struct Case {
  const char* name;
  std::vector<Event> events;
  std::vector<std::string> requests;
};

TEST(FrameRequestsTest, EachCodeBecomesItsDevicesRequest) {
  // A notch is 120 high-resolution units and 15 of axis length, so 60 units up give -7.5 and no
  // step. Where a frame has both wheel codes they describe the same turn: -1 with -120 is 15, not
  // 30. With notches alone the length comes from them. Codes 0x110 to 0x11f go to the pointer,
  // BTN_TRIGGER (0x120) just above is dropped, and KEY_OK (352, or 0x160) goes to the keyboard.
  const Case cases[] = {
      {"motion adds up in a frame",
       {{EV_REL, REL_X, 3}, {EV_REL, REL_Y, -2}, {EV_REL, REL_X, 1}},
       {"motion 4 -2", "frame"}},
      {"a notch down: evdev's wheel grows upwards, Wayland's axis downwards",
       {{EV_REL, REL_WHEEL, -1}, {EV_REL, REL_WHEEL_HI_RES, -120}},
       {"vertical 15 steps 1", "frame"}},
      {"half a notch up scrolls half as far, with no step",
       {{EV_REL, REL_WHEEL_HI_RES, 60}},
       {"vertical -7.5 steps 0", "frame"}},
      {"the horizontal wheel keeps its direction",
       {{EV_REL, REL_HWHEEL, 2}, {EV_REL, REL_HWHEEL_HI_RES, 240}},
       {"horizontal 30 steps 2", "frame"}},
      {"a tilt wheel passed through, in notches only",
       {{EV_REL, REL_HWHEEL, -1}},
       {"horizontal -15 steps -1", "frame"}},
      {"buttons in order, then the motion of the same frame",
       {{EV_REL, REL_X, 5}, {EV_KEY, BTN_LEFT, 1}, {EV_KEY, BTN_EXTRA, 0}},
       {"button 0x110 down", "button 0x114 up", "motion 5 0", "frame"}},
      {"the last mouse button of the range", {{EV_KEY, 0x11f, 1}}, {"button 0x11f down", "frame"}},
      {"keys need no pointer frame",
       {{EV_KEY, KEY_LEFTSHIFT, 1},
        {EV_KEY, KEY_A, 1},
        {EV_KEY, KEY_A, 0},
        {EV_KEY, KEY_LEFTSHIFT, 0}},
       {"key 42 down", "key 30 down", "key 30 up", "key 42 up"}},
      {"a remote-control key above the buttons is a key", {{EV_KEY, KEY_OK, 1}}, {"key 352 down"}},
      {"repeats, joystick buttons and unknown axes are dropped",
       {{EV_KEY, KEY_A, 2}, {EV_KEY, BTN_TRIGGER, 1}, {EV_REL, REL_DIAL, 1}, {EV_MSC, MSC_SCAN, 4}},
       {}},
  };
  for (const Case& test : cases) {
    // Each case gets its own frame and recorder, so no motion, step or request carries over into
    // the next.
    uinput::Frame frame;
    for (const Event& event : test.events) frame.Add(event.type, event.code, event.value);
    // The frame is closed before it is turned into requests, once all its events are in.
    frame.Close();
    Recorder recorder;
    RequestFrame(frame, recorder);
    // EXPECT rather than ASSERT, so a failing case is named and the later ones still run.
    EXPECT_EQ(recorder.said, test.requests) << test.name;
  }
}

}  // namespace
}  // namespace platform::wayland
