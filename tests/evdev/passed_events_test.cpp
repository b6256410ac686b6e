// What a grabbed mouse sends that its reports cannot carry is handed on a frame at a time, as it
// came; what the report carries, EV_MSC, and a frame the kernel cut short are not.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/usb/evdev/PassedEvents.h"

namespace platform {

// gtest finds this by argument-dependent lookup, so it has to be in the namespace of InputEvent.
void PrintTo(const InputEvent& event, std::ostream* out) {
  *out << "{" << event.type << ", " << event.code << ", " << event.value << "}";
}

}  // namespace platform

namespace {

using platform::InputEvent;
using platform::usb::PassedEvents;
using ::testing::ElementsAreArray;

// A frame's events are handed on when this arrives, so every case below ends with it.
constexpr InputEvent kSync{EV_SYN, SYN_REPORT, 0};

using Frame = std::vector<InputEvent>;

struct PassedCase {
  // This also becomes part of the test's name, so it must be unique and hold only letters and
  // digits.
  const char* name;
  std::vector<InputEvent> events;
  // One entry for each call of the hook; an empty list means that the hook must not be called at
  // all, not even with an empty frame.
  std::vector<Frame> handed_on;
};

void PrintTo(const PassedCase& c, std::ostream* out) {
  *out << c.name;
}

class PassedEventsTest : public ::testing::TestWithParam<PassedCase> {};

TEST_P(PassedEventsTest, HandsOnTheExactFrames) {
  std::vector<Frame> handed_on;
  const platform::usb::PassThroughHook hook = [&](std::span<const InputEvent> frame) {
    // The span is only a view of the events, so they are copied before the hook returns.
    handed_on.emplace_back(frame.begin(), frame.end());
  };
  PassedEvents passed(hook);
  for (const InputEvent& event : GetParam().events) {
    // Zeroed first, because the cases give no time stamp.
    input_event raw{};
    raw.type = event.type;
    raw.code = event.code;
    raw.value = event.value;
    passed.Add(raw);
  }
  // The match is exact in the number of frames, their order and their contents, so a split, merged
  // or extra frame fails.
  EXPECT_THAT(handed_on, ElementsAreArray(GetParam().handed_on));
}

// In the first case the left button and EV_MSC drop out, which leaves BTN_FORWARD alone in its
// frame; REL_X then drops out of the second, and the two tilt events stay together. In the last
// case SYN_DROPPED discards the press of BTN_TASK before it, while the release after it is handed
// on at the next SYN_REPORT.
INSTANTIATE_TEST_SUITE_P(
    Frames, PassedEventsTest,
    ::testing::Values(
        PassedCase{"FurtherButtonsAndTheTiltWheel",
                   {{EV_MSC, MSC_SCAN, 0x90001},
                    {EV_KEY, BTN_LEFT, 1},
                    {EV_MSC, MSC_SCAN, 0x90004},
                    {EV_KEY, BTN_FORWARD, 1},
                    kSync,
                    {EV_REL, REL_X, 2},
                    {EV_REL, REL_HWHEEL, -1},
                    {EV_REL, REL_HWHEEL_HI_RES, -120},
                    kSync},
                   {{{EV_KEY, BTN_FORWARD, 1}},
                    {{EV_REL, REL_HWHEEL, -1}, {EV_REL, REL_HWHEEL_HI_RES, -120}}}},
        PassedCase{"NothingTheReportCarries",
                   {{EV_KEY, BTN_LEFT, 1},
                    {EV_KEY, BTN_RIGHT, 1},
                    {EV_KEY, BTN_MIDDLE, 1},
                    {EV_KEY, BTN_SIDE, 1},
                    {EV_KEY, BTN_EXTRA, 1},
                    {EV_REL, REL_X, 1},
                    {EV_REL, REL_Y, 1},
                    {EV_REL, REL_WHEEL, 1},
                    {EV_REL, REL_WHEEL_HI_RES, 120},
                    {EV_MSC, MSC_TIMESTAMP, 8000},
                    kSync},
                   {}},
        PassedCase{"OtherKeysAndAxesInTheirOrder",
                   {{EV_KEY, BTN_TASK, 1},
                    {EV_REL, REL_DIAL, 3},
                    {EV_KEY, KEY_BACK, 1},
                    {EV_KEY, BTN_BACK, 0},
                    kSync},
                   {{{EV_KEY, BTN_TASK, 1},
                     {EV_REL, REL_DIAL, 3},
                     {EV_KEY, KEY_BACK, 1},
                     {EV_KEY, BTN_BACK, 0}}}},
        PassedCase{"AFrameCutShortIsDropped",
                   {{EV_KEY, BTN_TASK, 1}, {EV_SYN, SYN_DROPPED, 0}, {EV_KEY, BTN_TASK, 0}, kSync},
                   {{{EV_KEY, BTN_TASK, 0}}}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
