// Frames from a mocked input device through the evdev backend to the add-on's events: buttons,
// motion and wheel; a large motion split without loss; the high-resolution wheel; events the
// kernel dropped while a button was held; and the reader's end on removal and on stop.
#include <chrono>
#include <cstdlib>
#include <future>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "evdev/EvdevTest.h"
#include "platform/control/Preferences.h"

namespace {

using evdev_mock::Event;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr const char* kWhen = "when:int64=1000000000000";
// At this mouse speed the add-on passes a report's counts through unscaled.
constexpr int32 kIdentitySpeed = 8192;

std::string Message(const std::string& what, const std::string& fields) {
  return "'" + what + "' " + kWhen + " " + fields;
}

struct FrameCase {
  const char* name;
  std::vector<std::vector<Event>> frames;
  std::vector<std::string> events;
};

void PrintTo(const FrameCase& c, std::ostream* out) {
  *out << c.name;
}

class EvdevFrameTest : public testing_support::EvdevTest,
                       public ::testing::WithParamInterface<FrameCase> {};

// Buttons 0 to 2 act as the three mouse buttons; the default mouse speed scales moves larger than
// one count by four.
TEST_P(EvdevFrameTest, BecomesTheExactEvents) {
  WriteSettings("0\n1\n2\n43\n43\n");
  evdev_mock::MockInputDevice& mouse = mock->Plug(evdev_mock::WheelMouse());
  StartBackend();
  StartAddOn();
  for (const auto& frame : GetParam().frames) mouse.Frame(frame);
  EXPECT_THAT(WaitForEvents(GetParam().events.size()), ElementsAreArray(GetParam().events));
}

INSTANTIATE_TEST_SUITE_P(
    Frames, EvdevFrameTest,
    ::testing::Values(
        FrameCase{"SmallMove",
                  {{{EV_REL, REL_X, 1}, {EV_REL, REL_Y, -1}}},
                  {Message("_MMV", "buttons:int32=0 y:int32=1 x:int32=1")}},
        FrameCase{"LargeMove",
                  {{{EV_REL, REL_X, 5}, {EV_REL, REL_Y, -5}}},
                  {Message("_MMV", "buttons:int32=0 y:int32=20 x:int32=20")}},
        FrameCase{"WheelBothWays",
                  {{{EV_REL, REL_WHEEL, 1}}, {{EV_REL, REL_WHEEL, -1}}},
                  {Message("_MWC", "be:wheel_delta_y:float=-2"),
                   Message("_MWC", "be:wheel_delta_y:float=2")}},
        FrameCase{"PressWithMotionThenRelease",
                  {{{EV_MSC, MSC_SCAN, 0x90001}, {EV_KEY, BTN_LEFT, 1}, {EV_REL, REL_X, 3}},
                   {{EV_MSC, MSC_SCAN, 0x90001}, {EV_KEY, BTN_LEFT, 0}}},
                  {Message("_MMV", "buttons:int32=0 y:int32=0 x:int32=12"),
                   Message("_MDN", "x:int32=0 y:int32=0 buttons:int32=1 clicks:int32=1"),
                   Message("_MUP", "x:int32=0 y:int32=0 buttons:int32=0")}},
        FrameCase{"TwoButtonsInOneFrame",
                  {{{EV_KEY, BTN_RIGHT, 1}, {EV_KEY, BTN_MIDDLE, 1}}},
                  {Message("_MDN", "x:int32=0 y:int32=0 buttons:int32=2 clicks:int32=1"),
                   Message("_MDN", "x:int32=0 y:int32=0 buttons:int32=6 clicks:int32=2")}}),
    [](const auto& info) { return info.param.name; });

using EvdevReadingTest = testing_support::EvdevTest;

// 1000 counts one way and 300 the other in one frame: eight reports, each within a signed byte,
// whose motions add up to the frame's (the add-on turns Y round).
TEST_F(EvdevReadingTest, ALargeMotionIsSplitWithoutLoss) {
  platform::SetPreference(platform::Preference::kMouseSpeed, kIdentitySpeed);
  evdev_mock::MockInputDevice& mouse = mock->Plug(evdev_mock::WheelMouse());
  StartBackend();
  StartAddOn();
  mouse.Frame({{EV_REL, REL_X, 1000}, {EV_REL, REL_Y, -300}});
  const std::vector<std::string> events = WaitForEvents(8);
  EXPECT_THAT(events, ElementsAre(Message("_MMV", "buttons:int32=0 y:int32=128 x:int32=127"),
                                  Message("_MMV", "buttons:int32=0 y:int32=128 x:int32=127"),
                                  Message("_MMV", "buttons:int32=0 y:int32=44 x:int32=127"),
                                  Message("_MMV", "buttons:int32=0 y:int32=0 x:int32=127"),
                                  Message("_MMV", "buttons:int32=0 y:int32=0 x:int32=127"),
                                  Message("_MMV", "buttons:int32=0 y:int32=0 x:int32=127"),
                                  Message("_MMV", "buttons:int32=0 y:int32=0 x:int32=127"),
                                  Message("_MMV", "buttons:int32=0 y:int32=0 x:int32=111")));
}

// The mouse sends REL_WHEEL_HI_RES for every part of a notch and REL_WHEEL once a notch is full;
// each notch turns the wheel once.
TEST_F(EvdevReadingTest, TheHighResolutionWheelCountsWholeNotches) {
  evdev_mock::MockInputDevice& mouse = mock->Plug(evdev_mock::HighResolutionMouse());
  StartBackend();
  StartAddOn();
  mouse.Frame({{EV_REL, REL_WHEEL_HI_RES, 40}});
  mouse.Frame({{EV_REL, REL_WHEEL_HI_RES, 40}});
  mouse.Frame({{EV_REL, REL_WHEEL_HI_RES, 40}, {EV_REL, REL_WHEEL, 1}});
  mouse.Frame({{EV_REL, REL_WHEEL_HI_RES, -240}, {EV_REL, REL_WHEEL, -2}});
  EXPECT_THAT(WaitForEvents(2), ElementsAre(Message("_MWC", "be:wheel_delta_y:float=-2"),
                                            Message("_MWC", "be:wheel_delta_y:float=4")));
}

// The release happened while the kernel's buffer was full: libevdev's resynchronisation finds the
// button up, and the add-on sees the release.
TEST_F(EvdevReadingTest, AButtonReleasedWhileEventsWereDroppedDoesNotStick) {
  WriteSettings("0\n1\n2\n43\n43\n");
  evdev_mock::MockInputDevice& mouse = mock->Plug(evdev_mock::WheelMouse());
  StartBackend();
  StartAddOn();
  mouse.Frame({{EV_KEY, BTN_LEFT, 1}});
  ASSERT_TRUE(recorder.WaitForMessages(1));
  mouse.DropEvents(BTN_LEFT, false);
  ASSERT_TRUE(recorder.WaitForMessages(2));
  mouse.Frame({{EV_REL, REL_X, 1}});
  EXPECT_THAT(WaitForEvents(3),
              ElementsAre(Message("_MDN", "x:int32=0 y:int32=0 buttons:int32=1 clicks:int32=1"),
                          Message("_MUP", "x:int32=0 y:int32=0 buttons:int32=0"),
                          Message("_MMV", "buttons:int32=0 y:int32=0 x:int32=1")));
}

TEST_F(EvdevReadingTest, RemovalEndsTheReaderAndClosesTheNode) {
  evdev_mock::MockInputDevice& first = mock->Plug(evdev_mock::WheelMouse(5));
  evdev_mock::MockInputDevice& second = mock->Plug(evdev_mock::WheelMouse(6));
  StartBackend();
  StartAddOn();
  ASSERT_TRUE(recorder.WaitForLines("thread    start", 2));

  mock->Unplug(first);
  ASSERT_TRUE(recorder.WaitForLines("thread    end"));
  EXPECT_THAT(recorder.Lines("thread    end"),
              ElementsAre(StartsWith(R"(thread    end "USB intelliMouse #1")")));
  EXPECT_TRUE(first.WaitUntilClosed()) << first.OpenDescriptors();
  // The other mouse reads on.
  second.Frame({{EV_REL, REL_WHEEL, 2}});
  EXPECT_THAT(WaitForEvents(1), ElementsAre(Message("_MWC", "be:wheel_delta_y:float=-4")));
}

TEST_F(EvdevReadingTest, StopEndsAReaderWaitingForEvents) {
  evdev_mock::MockInputDevice& mouse = mock->Plug(evdev_mock::WheelMouse());
  StartBackend();
  StartAddOn();
  ASSERT_TRUE(recorder.WaitForLines("thread    start"));
  mouse.Frame({{EV_REL, REL_X, 1}});
  ASSERT_TRUE(recorder.WaitForMessages(1));
  // The reader now waits in poll(); Stop returns once it has ended.
  StopAddOn();
  EXPECT_THAT(recorder.Lines("thread    end"),
              ElementsAre(StartsWith(R"(thread    end "USB intelliMouse #1")")));
  EXPECT_TRUE(mouse.WaitUntilClosed()) << mouse.OpenDescriptors();
  EXPECT_TRUE(mouse.Drained());
}

// A watch that nobody listens to, for a test that takes the devices present itself.
class IgnoringListener final : public platform::usb::BusListener {
 public:
  void DeviceArrived(std::unique_ptr<platform::usb::BackendDevice>) override {}
  void DeviceLeft(const std::string&) override {}
  bool WaitUntilDelivered(std::chrono::milliseconds) override { return true; }
};

// The kit's side of the contract, without the add-on: the endpoint delivers each report as it is
// built, a cancellation ends the transfer that waits, and every later one returns at once.
TEST_F(EvdevReadingTest, ATransferReturnsTheReportAndACancellationEndsTheWait) {
  evdev_mock::MockInputDevice& mouse = mock->Plug(evdev_mock::WheelMouse());
  StartBackend();
  IgnoringListener listener;
  std::vector<std::unique_ptr<platform::usb::BackendDevice>> present = backend->Watch(&listener);
  backend->Unwatch(&listener);
  ASSERT_EQ(present.size(), 1u);
  platform::usb::BackendDevice& device = *present.front();
  ASSERT_EQ(device.Open(), B_OK);
  EXPECT_EQ(device.ControlTransfer(0x21, 0x0b, 1, 0, 0, nullptr), B_OK);
  EXPECT_EQ(device.SetConfiguration(0), B_OK);

  auto transfer = [&device](std::vector<uint8>& report) {
    report.assign(8, 0xee);
    uint32 length = 0;
    const status_t status = device.InterruptTransfer(0x81, report.data(), 8, &length);
    report.resize(status == B_OK ? length : 0);
    return status;
  };
  mouse.Frame({{EV_KEY, BTN_SIDE, 1}, {EV_REL, REL_X, -3}, {EV_REL, REL_WHEEL, -1}});
  std::vector<uint8> report;
  EXPECT_EQ(transfer(report), B_OK);
  EXPECT_THAT(report, ElementsAre(0x08, 0xfd, 0x00, 0xff));

  std::vector<uint8> waited;
  std::future<status_t> waiting = std::async(std::launch::async, [&] { return transfer(waited); });
  device.CancelTransfers(0x81);
  // A transfer that never returned would leave a thread nobody can join: fail loudly instead.
  if (waiting.wait_for(std::chrono::seconds(5)) != std::future_status::ready) std::abort();
  EXPECT_EQ(waiting.get(), B_CANCELED);
  mouse.Frame({{EV_REL, REL_X, 1}});
  EXPECT_EQ(transfer(report), B_CANCELED);
}

}  // namespace
