// The kernel's events of one mouse become the add-on's 4-byte reports: one per frame that changed
// something, large counts split without loss, the high-resolution wheel in whole notches.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/usb/evdev/EvdevReports.h"

namespace {

using platform::usb::EvdevReport;
using platform::usb::EvdevReports;
using ::testing::ElementsAreArray;

// What a case sets of an input_event, in the order type, code, value; the timestamp is left out
// because no case depends on it.
struct Input {
  uint16_t type;
  uint16_t code;
  int32_t value;
};

// Ends a frame. The events before it show up in a report only once this one has been added, so
// each case that expects a report closes its frames with it.
constexpr Input kSync{EV_SYN, SYN_REPORT, 0};

struct ReportsCase {
  const char* name;
  // Handed to the constructor. When true, notches are counted from REL_WHEEL_HI_RES, and a
  // REL_WHEEL in the same frame adds nothing to them.
  bool high_resolution;
  std::vector<Input> events;
  std::vector<EvdevReport> reports;
};

// GoogleTest finds this overload by argument type and prints the case's name in a failure, not the
// bytes of the struct.
void PrintTo(const ReportsCase& c, std::ostream* out) {
  *out << c.name;
}

class EvdevReportsTest : public ::testing::TestWithParam<ReportsCase> {};

// Adds the whole event list before taking anything, so a case with several frames also checks that
// their reports queue up behind each other.
TEST_P(EvdevReportsTest, BuildsTheExactReports) {
  EvdevReports reports(GetParam().high_resolution);
  std::vector<EvdevReport> taken;
  for (const Input& input : GetParam().events) {
    // Zeroed first, so the timestamp holds no stray bytes.
    input_event event{};
    event.type = input.type;
    event.code = input.code;
    event.value = input.value;
    reports.Add(event);
  }
  EvdevReport report;
  while (reports.Take(report)) taken.push_back(report);
  // Compares order and number as well as bytes: an extra report for a frame that changed nothing
  // fails the case just as a missing one does.
  EXPECT_THAT(taken, ElementsAreArray(GetParam().reports));
  EXPECT_TRUE(reports.Empty());
}

// A report holds the button bits, X, Y and wheel, the last three as signed bytes, so -2 reads
// 0xfe. Counts beyond -128 to 127 go on in further reports with the same buttons: X 300 is 127 +
// 127 + 46 (0x2e), while Y -200 is -128 - 72 (0xb8) and then 0. A high-resolution notch is 120
// units and the rest is carried over: 60 + 60 makes one notch, 300 makes two and leaves 60. The
// rest keeps its sign across a turn: -90 + 60 - 120 is -150, one notch back with -30 left, and
// another -90 completes the second.
INSTANTIATE_TEST_SUITE_P(
    Frames, EvdevReportsTest,
    ::testing::Values(
        ReportsCase{"MotionAndWheel",
                    false,
                    {{EV_REL, REL_X, 3}, {EV_REL, REL_Y, -2}, {EV_REL, REL_WHEEL, 1}, kSync},
                    {{0x00, 0x03, 0xfe, 0x01}}},
        ReportsCase{"EveryButtonHasItsBit",
                    false,
                    {{EV_KEY, BTN_LEFT, 1},
                     kSync,
                     {EV_KEY, BTN_RIGHT, 1},
                     kSync,
                     {EV_KEY, BTN_MIDDLE, 1},
                     kSync,
                     {EV_KEY, BTN_SIDE, 1},
                     kSync,
                     {EV_KEY, BTN_EXTRA, 1},
                     kSync,
                     {EV_KEY, BTN_LEFT, 0},
                     {EV_KEY, BTN_RIGHT, 0},
                     {EV_KEY, BTN_MIDDLE, 0},
                     {EV_KEY, BTN_SIDE, 0},
                     {EV_KEY, BTN_EXTRA, 0},
                     kSync},
                    {{0x01, 0, 0, 0},
                     {0x03, 0, 0, 0},
                     {0x07, 0, 0, 0},
                     {0x0f, 0, 0, 0},
                     {0x1f, 0, 0, 0},
                     {0x00, 0, 0, 0}}},
        // Events of one frame add up; nothing is reported before the frame ends.
        ReportsCase{"AFrameIsOneReport",
                    false,
                    {{EV_REL, REL_X, 2}, {EV_REL, REL_X, 3}, {EV_KEY, BTN_LEFT, 1}, kSync},
                    {{0x01, 0x05, 0x00, 0x00}}},
        ReportsCase{"AnUnfinishedFrameIsNotReported", false, {{EV_REL, REL_X, 2}}, {}},
        // Scan codes, other buttons, horizontal wheels and empty frames change nothing the
        // report holds.
        ReportsCase{"FramesThatChangeNothingMakeNoReport",
                    false,
                    {{EV_MSC, MSC_SCAN, 0x90001},
                     kSync,
                     {EV_KEY, BTN_TASK, 1},
                     kSync,
                     {EV_REL, REL_HWHEEL, 1},
                     kSync,
                     kSync},
                    {}},
        ReportsCase{"AnAutorepeatedButtonStaysPressed",
                    false,
                    {{EV_KEY, BTN_LEFT, 1}, kSync, {EV_KEY, BTN_LEFT, 2}, kSync},
                    {{0x01, 0, 0, 0}}},
        ReportsCase{"ALargeMotionIsSplitWithItsButtons",
                    false,
                    {{EV_KEY, BTN_RIGHT, 1}, {EV_REL, REL_X, 300}, {EV_REL, REL_Y, -200}, kSync},
                    {{0x02, 0x7f, 0x80, 0x00}, {0x02, 0x7f, 0xb8, 0x00}, {0x02, 0x2e, 0x00, 0x00}}},
        ReportsCase{"TheSignedByteLimitsFitOneReport",
                    false,
                    {{EV_REL, REL_X, 127}, {EV_REL, REL_Y, -128}, kSync},
                    {{0x00, 0x7f, 0x80, 0x00}}},
        ReportsCase{"ALargeWheelTurnIsSplit",
                    false,
                    {{EV_REL, REL_WHEEL, -130}, kSync},
                    {{0x00, 0x00, 0x00, 0x80}, {0x00, 0x00, 0x00, 0xfe}}},
        // A high-resolution wheel reports both; the notch is counted once.
        ReportsCase{"HighResolutionWheelCountsWholeNotchesOnce",
                    true,
                    {{EV_REL, REL_WHEEL_HI_RES, 60},
                     kSync,
                     {EV_REL, REL_WHEEL_HI_RES, 60},
                     {EV_REL, REL_WHEEL, 1},
                     kSync,
                     {EV_REL, REL_WHEEL_HI_RES, 300},
                     {EV_REL, REL_WHEEL, 2},
                     kSync,
                     {EV_REL, REL_WHEEL_HI_RES, 60},
                     {EV_REL, REL_WHEEL, 1},
                     kSync},
                    {{0x00, 0x00, 0x00, 0x01}, {0x00, 0x00, 0x00, 0x02}, {0x00, 0x00, 0x00, 0x01}}},
        ReportsCase{"HighResolutionWheelBackAndForth",
                    true,
                    {{EV_REL, REL_WHEEL_HI_RES, -90},
                     kSync,
                     {EV_REL, REL_WHEEL_HI_RES, 60},
                     kSync,
                     {EV_REL, REL_WHEEL_HI_RES, -120},
                     kSync,
                     {EV_REL, REL_WHEEL_HI_RES, -90},
                     kSync},
                    {{0x00, 0x00, 0x00, 0xff}, {0x00, 0x00, 0x00, 0xff}}},
        // The motion of a frame the kernel cut short is lost; the buttons stay as they were
        // until the resynchronisation's own events change them.
        ReportsCase{"ADroppedFrameLosesItsMotionOnly",
                    false,
                    {{EV_KEY, BTN_LEFT, 1},
                     kSync,
                     {EV_REL, REL_X, 9},
                     {EV_SYN, SYN_DROPPED, 0},
                     {EV_KEY, BTN_LEFT, 0},
                     kSync,
                     {EV_REL, REL_X, 1},
                     kSync},
                    {{0x01, 0, 0, 0}, {0x00, 0, 0, 0}, {0x00, 0x01, 0, 0}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Frames ended while earlier ones wait to be taken are kept in order; a button change is compared
// with the frame before it, not with the last report taken.
TEST(EvdevReportsQueueTest, KeepsFramesInOrderUntilTaken) {
  // The standard wheel mode; this test sends no wheel events, so the choice has no effect on it.
  EvdevReports reports(false);
  auto add = [&](uint16_t type, uint16_t code, int32_t value) {
    input_event event{};
    event.type = type;
    event.code = code;
    event.value = value;
    reports.Add(event);
  };
  // Press and motion share one frame. 200 counts need two reports, 127 (0x7f) and 73 (0x49), so
  // one is still waiting after the first Take.
  add(EV_KEY, BTN_LEFT, 1);
  add(EV_REL, REL_X, 200);
  add(EV_SYN, SYN_REPORT, 0);
  EvdevReport report;
  ASSERT_TRUE(reports.Take(report));
  EXPECT_EQ(report, (EvdevReport{0x01, 0x7f, 0, 0}));
  // Released and pressed again while the 73 counts wait. The last report taken has the button
  // down, so comparing the second press with it would find no change and lose the click; compared
  // with the release frame before it, the press makes its own report.
  add(EV_KEY, BTN_LEFT, 0);
  add(EV_SYN, SYN_REPORT, 0);
  add(EV_KEY, BTN_LEFT, 1);
  add(EV_SYN, SYN_REPORT, 0);
  std::vector<EvdevReport> rest;
  while (reports.Take(report)) rest.push_back(report);
  // The waiting half of the motion comes first and still shows the button down, as it was in its
  // own frame, although the button has since been released. The release and the new press follow
  // as separate reports without motion.
  EXPECT_THAT(rest, ElementsAreArray(std::vector<EvdevReport>{
                        {0x01, 0x49, 0, 0}, {0x00, 0, 0, 0}, {0x01, 0, 0, 0}}));
}

}  // namespace
