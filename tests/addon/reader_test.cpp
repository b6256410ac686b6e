// The mouse reader: how reports become calls on the device, in which order, and how the reader's
// thread starts, is named and ends.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "intelliDevice/intelliDevice.h"
#include "platform/InputPreferences.h"
#include "platform/Thread.h"
#include "platform/control/Backends.h"
#include "platform/control/Preferences.h"
#include "platform/control/Threads.h"
#include "platform/usb/Backend.h"
#include "platform/usb/SimulatedBus.h"
#include "support/AddonTest.h"
#include "support/GatedRecorder.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using testing_support::DownLine;
using testing_support::KeyLine;
using testing_support::MoveLine;
using testing_support::UpLine;
using testing_support::WheelLine;

// Buttons 0 to 2 act as the three mouse buttons; buttons 3 and 4 type their own number, so every
// button's press can be told apart in the events (releases of 3 and 4 make none).
constexpr const char* kSettings = "0\n1\n2\n13 3\n13 4\n";

// Puts the speed preference and the five-button settings in place but starts nothing. Each test
// calls StartDevice itself, so it can still change the settings, the observer or the backend
// first.
class ReaderTest : public testing_support::AddonTest {
 protected:
  void SetUp() override {
    AddonTest::SetUp();
    platform::SetPreference(platform::Preference::kMouseSpeed, 8192);  // factor 1: x = dx, y = -dy
    WriteSettings(kSettings);
  }
};

// One row of the decoding table. A report is four bytes: button bits, x, y and wheel, the last
// three signed. So {1, 5, 0, 1} presses button 0, moves 5 in x and turns the wheel by one step,
// which comes out as -2.
struct ReportCase {
  const char* name;
  std::vector<std::vector<uint8>> reports;  // an empty report stands for a failed transfer
  std::vector<std::string> events;
};

class ReportDecodingTest : public ReaderTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(ReportDecodingTest, ReportsBecomeCallsInOrder) {
  StartDevice();
  PlugMouse("m1");
  // Drops what starting and plugging in recorded, so that only the effects of the reports are
  // compared.
  recorder.Clear();
  for (const auto& report : GetParam().reports) {
    if (report.empty()) {
      // The failure takes its turn between the reports, so a row can show that the button state
      // from before it is still there after it: the button pressed before the failure is released
      // by the next good report.
      ASSERT_TRUE(bus.QueueFailures("m1", 1));
    } else {
      Report("m1", report);
    }
  }
  EXPECT_THAT(EventLines(), ElementsAreArray(GetParam().events));
}

// Down and up lines carry the mask of buttons held after the change: pressing 0x07 gives 1, 3, 7
// and releasing it gives 6, 4, 0. 0x0A sets bits 1 and 3, hence a mouse press with mask 2 and then
// the key 3. In the short-transfer row the 0x01 must leave no trace: had it been kept, button 0
// would show a press, or a release when 0x10 arrives.
INSTANTIATE_TEST_SUITE_P(
    Reports, ReportDecodingTest,
    ::testing::Values(
        ReportCase{"x_minus_one", {{0, 0xFF, 0, 0}}, {MoveLine(-1, 0)}},
        ReportCase{"x_most_negative", {{0, 0x80, 0, 0}}, {MoveLine(-128, 0)}},
        ReportCase{"y_only", {{0, 0, 2, 0}}, {MoveLine(0, -2)}},
        ReportCase{"wheel_up", {{0, 0, 0, 0x01}}, {WheelLine(-2)}},
        ReportCase{"wheel_down", {{0, 0, 0, 0xFF}}, {WheelLine(2)}},
        ReportCase{"motion_wheel_then_button",
                   {{1, 5, 0, 1}},
                   {MoveLine(5, 0), WheelLine(-2), DownLine(1, 1)}},
        ReportCase{"buttons_one_and_three", {{0x0A, 0, 0, 0}}, {DownLine(2, 1), KeyLine('3')}},
        ReportCase{
            "releases_in_ascending_order",
            {{0x07, 0, 0, 0}, {0, 0, 0, 0}},
            {DownLine(1, 1), DownLine(3, 2), DownLine(7, 3), UpLine(6), UpLine(4), UpLine(0)}},
        ReportCase{"bits_five_to_seven_ignored", {{0xE0, 0, 0, 0}, {0x00, 0, 0, 0}}, {}},
        ReportCase{
            "unchanged_buttons_make_nothing", {{0x01, 0, 0, 0}, {0x01, 0, 0, 0}}, {DownLine(1, 1)}},
        ReportCase{"failure_between_good_reports",
                   {{0x01, 0, 0, 0}, {}, {0x00, 0, 0, 0}},
                   {DownLine(1, 1), UpLine(0)}},
        ReportCase{"short_transfer_dropped", {{0x01, 0x05}, {0x10, 0, 0, 0}}, {KeyLine('4')}}),
    [](const auto& info) { return std::string(info.param.name); });

// Has a test of its own because an empty report in the table above means a failed transfer. Here
// the transfer succeeds with no bytes; the press before it and the release after it must each come
// out once.
TEST_F(ReaderTest, AnEmptyTransferIsDroppedLikeAShortOne) {
  StartDevice();
  PlugMouse("m1");
  recorder.Clear();
  Report("m1", {0x01, 0, 0, 0});
  Report("m1", {});
  Report("m1", {0x00, 0, 0, 0});
  EXPECT_THAT(EventLines(), ElementsAre(DownLine(1, 1), UpLine(0)));
}

// The reader begins with every button taken as up, so a bit already set in the first report is a
// change and makes a press.
TEST_F(ReaderTest, AButtonHeldAtStartIsReportedWithTheFirstReport) {
  WriteSettings("0\n");
  StartDevice();
  PlugMouse("m1");
  recorder.Clear();
  Report("m1", {0x01, 0, 0, 0});
  EXPECT_THAT(EventLines(), ElementsAre(DownLine(1, 1)));
}

TEST_F(ReaderTest, ConfiguresStartsItsThreadAndAsksForTheReportProtocol) {
  StartDevice();
  PlugMouse("m1");
  // The superset match ignores order and lets other lines through, so the order is checked
  // separately below, by position in the recording.
  EXPECT_THAT(recorder.Lines(),
              testing::IsSupersetOf(
                  {"usb       m1 configuration index=0 ok",
                   R"(thread    start "USB intelliMouse #1" id=1 priority=104)",
                   "usb       m1 control type=0x21 request=0x0b value=1 index=0 length=0 ok"}));
  const auto lines = recorder.Lines();
  const auto config =
      std::find(lines.begin(), lines.end(), "usb       m1 configuration index=0 ok");
  // Asserted before the positions are compared: find returns the first of the two configuration
  // lines, the one from the roster, and that line has to come before the thread's start.
  ASSERT_EQ(std::count(lines.begin(), lines.end(), "usb       m1 configuration index=0 ok"),
            2);  // roster, then reader
  EXPECT_LT(config - lines.begin(),
            std::find(lines.begin(), lines.end(),
                      R"(thread    start "USB intelliMouse #1" id=1 priority=104)") -
                lines.begin());
}

TEST_F(ReaderTest, AMouseThatRefusesTheProtocolIsReadAllTheSame) {
  StartDevice();
  auto mouse = platform::usb::WheelMouse("m1");
  // Set before plugging in, because the reader sends the protocol request as soon as it starts,
  // before any report.
  mouse.control_refused = true;
  ASSERT_TRUE(bus.Plug(mouse));
  // The exact match also shows that the refused request is sent once and not tried again.
  EXPECT_THAT(
      recorder.UsbLines("control"),
      ElementsAre("usb       m1 control type=0x21 request=0x0b value=1 index=0 length=0 B_ERROR"));
  recorder.Clear();
  Report("m1", {0, 1, 0, 0});
  EXPECT_THAT(EventLines(), ElementsAre(MoveLine(1, 0)));
}

// The number in a name is the count of mice once the new one is added, not a number of its own.
// With m1 and m2 present the count is 2; unplugging m1 makes it 1, and m3 brings it back to 2, so
// m3's reader is named #2 like m2's, which still runs. The id keeps rising to 3 and tells them
// apart.
TEST_F(ReaderTest, ThreadNumbersFollowTheCountOfMice) {
  StartDevice();
  PlugMouse("m1");
  PlugMouse("m2");
  ASSERT_TRUE(bus.Unplug("m1"));
  PlugMouse("m3");
  EXPECT_THAT(recorder.Lines("thread"),
              ElementsAre(R"(thread    start "USB intelliMouse #1" id=1 priority=104)",
                          R"(thread    start "USB intelliMouse #2" id=2 priority=104)",
                          R"(thread    end "USB intelliMouse #1" id=1)",
                          R"(thread    start "USB intelliMouse #2" id=3 priority=104)"));
  EXPECT_EQ(intelliDevice::count, 2);
}

TEST_F(ReaderTest, UnpluggingEndsTheReaderBeforeTheDeviceGoes) {
  StartDevice();
  PlugMouse("m1");
  // Not waited for, so the unplugging may meet the reader at any point of its work. Whether the
  // motion still comes out is left open, and no event is checked.
  ASSERT_TRUE(bus.QueueReport("m1", {0, 1, 0, 0}, /*wait=*/false));
  ASSERT_TRUE(bus.Unplug("m1"));
  // Checked straight after Unplug returns: by then the reader's thread must have ended already,
  // not merely been asked to.
  EXPECT_EQ(platform::CountLiveThreads(), 0u);
  EXPECT_EQ(intelliDevice::count, 0);
  EXPECT_THAT(recorder.Lines("thread"),
              ElementsAre(R"(thread    start "USB intelliMouse #1" id=1 priority=104)",
                          R"(thread    end "USB intelliMouse #1" id=1)"));
}

TEST_F(ReaderTest, AMouseThatKeepsFailingIsRemovedPromptly) {
  StartDevice();
  PlugMouse("m1");
  // Not waited for, since the reader pauses after a failure and waiting would sit through a
  // thousand pauses.
  ASSERT_TRUE(bus.QueueFailures("m1", 1000, /*wait=*/false));
  ASSERT_TRUE(bus.Unplug("m1"));  // the reader is in its pause or a transfer: either way it ends
  EXPECT_EQ(platform::CountLiveThreads(), 0u);
}

TEST_F(ReaderTest, AMouseStuckInAnActionHoldsUpOnlyItself) {
  // Holds the thread that delivers the key press of X, and no other message, until Open is called.
  testing_support::GatedRecorder blocking([](const BMessage& message) {
    int8 byte = 0;
    return message.what == B_KEY_DOWN && message.FindInt8("byte", &byte) == B_OK && byte == 'X';
  });
  // Replaced before the device starts, so that both readers report to the gate from their first
  // event.
  platform::SetObserver(&blocking);
  WriteSettings("0\n13 X\n");
  StartDevice();
  PlugMouse("slow");
  PlugMouse("fast");

  ASSERT_TRUE(bus.QueueReport("slow", {0x02, 0, 0, 0}, /*wait=*/false));
  // Only once the slow reader is known to be held do the fast mouse's reports prove anything about
  // independence.
  blocking.WaitUntilHeld();
  ASSERT_TRUE(bus.QueueReport("slow", {0x00, 3, 0, 0}, /*wait=*/false));  // waits behind the action
  Report("fast", {0x01, 0, 0, 0});
  Report("fast", {0x00, 2, 0, 0});
  // The 1 in the move line is the button still held: motion is sent before the release in the same
  // report. The X is missing because its message is still at the gate.
  EXPECT_THAT(blocking.Lines("event"), ElementsAre(DownLine(1, 1), MoveLine(2, 0, 1), UpLine(0)));

  blocking.Open();
  ASSERT_TRUE(bus.WaitAllHandled());
  // The slow mouse's second report is handled only after its action finishes, and gives just the
  // motion, since releasing a typing button makes no event.
  EXPECT_THAT(blocking.Lines("event"), ElementsAre(DownLine(1, 1), MoveLine(2, 0, 1), UpLine(0),
                                                   KeyLine('X'), MoveLine(3, 0)));
  // The device goes first, so its readers have ended before the observer they report to is
  // replaced and then destroyed with this scope.
  device.reset();
  platform::SetObserver(&recorder);
}

// A mouse whose first transfer comes back cancelled, though nobody asked the reader to end; then
// its transfers wait until they are cancelled for real.
class CancelledOnceMouse final : public platform::usb::BackendDevice {
 public:
  using Clock = std::chrono::steady_clock;

  const std::string& Name() const override { return mouse_.name; }
  const platform::usb::DeviceDescriptor& Descriptor() const override { return mouse_.descriptor; }
  // Each step before the first interrupt transfer succeeds at once, so the reader always gets as
  // far as the transfers.
  status_t Open() override { return B_OK; }
  status_t SetConfiguration(uint32) override { return B_OK; }
  status_t ControlTransfer(uint8, uint8, uint16, uint16, uint16, void*) override { return B_OK; }
  // Notes the time on entry and wakes FirstTwo. The first call returns cancelled immediately, so
  // the gap to the second is time the reader spent on its own; later calls block until
  // CancelTransfers.
  status_t InterruptTransfer(uint8, void*, uint32, uint32*) override {
    std::unique_lock lock(mutex_);
    calls_.push_back(Clock::now());
    changed_.notify_all();
    if (calls_.size() > 1) changed_.wait(lock, [this] { return cancelled_; });
    return B_CANCELED;
  }
  void CancelTransfers(uint8) override {
    std::lock_guard lock(mutex_);
    // Stays set, so a cancel that comes before a transfer starts waiting is not missed, and any
    // later transfer returns at once.
    cancelled_ = true;
    changed_.notify_all();
  }

  // The times of the first two transfers, once both were asked for.
  std::optional<std::pair<Clock::time_point, Clock::time_point>> FirstTwo() {
    std::unique_lock lock(mutex_);
    // Bounded, so a reader that gives up after the first cancelled transfer makes the test fail
    // instead of hang.
    if (!changed_.wait_for(lock, std::chrono::seconds(5), [this] { return calls_.size() >= 2; })) {
      return std::nullopt;
    }
    return std::pair{calls_[0], calls_[1]};
  }

 private:
  const platform::usb::SimulatedDevice mouse_ = platform::usb::WheelMouse("m1");
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Clock::time_point> calls_;
  bool cancelled_ = false;
};

// Offers its one mouse as present from the start and ignores the listener, so nothing is ever
// plugged in or out afterwards.
class OneMouseBackend final : public platform::usb::Backend {
 public:
  explicit OneMouseBackend(std::unique_ptr<platform::usb::BackendDevice> mouse)
      : mouse_(std::move(mouse)) {}
  std::vector<std::unique_ptr<platform::usb::BackendDevice>> Watch(
      platform::usb::BusListener*) override {
    std::vector<std::unique_ptr<platform::usb::BackendDevice>> present;
    // Ownership passes to the caller on the first Watch; a second one would get an empty list.
    if (mouse_) present.push_back(std::move(mouse_));
    return present;
  }
  void Unwatch(platform::usb::BusListener*) override {}

 private:
  std::unique_ptr<platform::usb::BackendDevice> mouse_;
};

TEST_F(ReaderTest, ACancelledTransferThatWasNoEndRequestPausesLikeAFailure) {
  auto owned = std::make_unique<CancelledOnceMouse>();
  // Taken before ownership moves to the backend and then to whoever watches it; it is used only
  // until the device is reset.
  CancelledOnceMouse& mouse = *owned;
  OneMouseBackend backend(std::move(owned));
  platform::usb::SetBackend(&backend);
  StartDevice();
  const auto calls = mouse.FirstTwo();
  device.reset();  // the second transfer is cancelled by the end request, and the reader ends
  // Put back before the assertion below, which can leave the test early and destroy the local
  // backend while it is still the one in effect.
  platform::usb::SetBackend(&bus);
  ASSERT_TRUE(calls.has_value());
  EXPECT_GE(calls->second - calls->first, intelliDevice::kFailurePause);
  EXPECT_EQ(platform::CountLiveThreads(), 0u);
}

}  // namespace
