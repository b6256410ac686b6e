// RecordingBackend over the simulated bus: the scenario lines it writes for what passes through,
// and a recorded session replaying to the same events.
#include <chrono>
#include <memory>
#include <regex>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "intelliDriver/IntelliMouseUSBInputDevice.h"
#include "platform/Clock.h"
#include "platform/control/Backends.h"
#include "recording/RecordingBackend.h"
#include "recording/ScenarioRecorder.h"
#include "support/PlatformTest.h"
#include "support/ScenarioReplay.h"

namespace {

using platform::usb::WheelMouse;
using std::chrono::steady_clock;
using testing_support::WithoutThreadIds;

// The recorder's clock follows the virtual one, so the advance lines are exact.
steady_clock::time_point VirtualNow() {
  return steady_clock::time_point(std::chrono::microseconds(system_time()));
}

class RecordingBackendTest : public testing_support::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    recording = std::make_unique<platform::usb::RecordingBackend>(bus, script, &VirtualNow);
    platform::usb::SetBackend(recording.get());
  }
  void TearDown() override {
    addon.reset();
    platform::usb::SetBackend(&bus);
    recording.reset();
    PlatformTest::TearDown();
  }

  void Start() {
    if (!addon) addon = std::make_unique<IntelliMouseUSBInputDevice>();
    ASSERT_EQ(addon->Start(kDeviceName, nullptr), B_OK);
  }
  void Stop() { ASSERT_EQ(addon->Stop(kDeviceName, nullptr), B_OK); }

  // The bus knows the reader behind the wrapped device, so this returns once it is handled.
  void Report(const std::string& device, std::vector<uint8> bytes) {
    ASSERT_TRUE(bus.QueueReport(device, std::move(bytes)));
  }

  std::ostringstream script;
  std::unique_ptr<platform::usb::RecordingBackend> recording;
  std::unique_ptr<IntelliMouseUSBInputDevice> addon;
};

TEST_F(RecordingBackendTest, WritesWhatPassesThroughWithTheTimeBetween) {
  platform::usb::SimulatedDevice locked = WheelMouse("locked");
  locked.open_fails = true;
  ASSERT_TRUE(bus.Plug(locked));
  ASSERT_TRUE(bus.Plug(WheelMouse("mouse")));
  Start();
  recording->WriteCommand(script::CallDevice{script::DeviceCall::kStart});
  Advance(1500);
  Report("mouse", {0x00, 0x01, 0x00, 0x00});
  Advance(20);
  Report("mouse", {0x01, 0xff});  // short: no events
  Report("mouse", {0x00, 0x00, 0x00, 0x01});
  platform::usb::SimulatedDevice keyboard = WheelMouse("keyboard", 0x04d9);
  keyboard.descriptor.configurations[0].interfaces[0].endpoints[0].max_packet_size = 8;
  ASSERT_TRUE(bus.Plug(keyboard));
  Advance(7);
  ASSERT_TRUE(bus.Unplug("mouse"));
  // Started again, the roster is told of the keyboard anew; it keeps its ID.
  Stop();
  Start();
  ASSERT_TRUE(bus.Plug(WheelMouse("mouse")));

  EXPECT_EQ(script.str(),
            "plug d1 vendor=0x045E type=interrupt dir=in packet=4  # mouse 045e:0040\n"
            "start\n"
            "advance 1500us\n"
            "report d1 00 01 00 00\n"
            "advance 20us\n"
            "report d1 01 ff\n"
            "report d1 00 00 00 01\n"
            "plug d2 vendor=0x04D9 type=interrupt dir=in packet=8  # keyboard 04d9:0040\n"
            "advance 7us\n"
            "unplug d1\n"
            "plug d3 vendor=0x045E type=interrupt dir=in packet=4  # mouse 045e:0040\n");
}

TEST_F(RecordingBackendTest, WritesFailedTransfersAndNumberedRefusedControlTransfers) {
  platform::usb::SimulatedDevice mouse = WheelMouse("mouse");
  mouse.refused_control_transfers = {1, 3};
  ASSERT_TRUE(bus.Plug(mouse));
  Start();
  ASSERT_TRUE(bus.QueueFailures("mouse", 2));
  Report("mouse", {0x00, 0x01, 0x00, 0x00});
  // Each start asks again for the report protocol: the second time it is granted, the third not.
  // The cancellations that end each reader are not written.
  for (int restart = 0; restart < 2; ++restart) {
    Stop();
    Start();
  }
  ASSERT_TRUE(bus.WaitAllHandled());

  EXPECT_EQ(script.str(),
            "plug d1 vendor=0x045E type=interrupt dir=in packet=4  # mouse 045e:0040\n"
            "refuse d1 1\n"
            "fail d1\n"
            "fail d1\n"
            "report d1 00 01 00 00\n"
            "refuse d1 3\n");
  EXPECT_THAT(
      recorder.UsbLines("control"),
      ::testing::ElementsAre(
          "usb       mouse control type=0x21 request=0x0b value=1 index=0 length=0 B_ERROR",
          "usb       mouse control type=0x21 request=0x0b value=1 index=0 length=0 ok",
          "usb       mouse control type=0x21 request=0x0b value=1 index=0 length=0 B_ERROR"));
}

// Stamps relative to the first event: the replay runs later on the same clock.
std::vector<std::string> Relative(const std::vector<BMessage>& messages) {
  static const std::regex stamp("when:int64=(-?[0-9]+)");
  std::vector<std::string> events;
  int64 first = -1;
  for (const BMessage& message : messages) {
    std::string text = message.ToString();
    std::smatch found;
    if (std::regex_search(text, found, stamp)) {
      const int64 when = std::stoll(found[1]);
      if (first < 0) first = when;
      text = std::regex_replace(text, stamp, "when:+" + std::to_string(when - first));
    }
    events.push_back(text);
  }
  return events;
}

TEST_F(RecordingBackendTest, RecordedSessionReplaysToTheSameEvents) {
  WriteSettings("0\n1\n2\n43\n43\n");
  recording->WriteCommand(script::CallDevice{script::DeviceCall::kLoad});
  addon = std::make_unique<IntelliMouseUSBInputDevice>();
  ASSERT_TRUE(bus.Plug(WheelMouse("first")));
  Start();
  recording->WriteCommand(script::CallDevice{script::DeviceCall::kStart});
  struct Step {
    bigtime_t gap;
    std::vector<uint8> report;
  };
  // Presses close together and far apart, so the click counts depend on the recorded times.
  const std::vector<Step> steps = {
      {0, {0x00, 0x05, 0xfb, 0x00}},      {30000, {0x01, 0x00, 0x00, 0x00}},
      {90000, {0x00, 0x00, 0x00, 0x00}},  {100000, {0x01, 0x00, 0x00, 0xff}},
      {700000, {0x00, 0x00, 0x00, 0x00}}, {10, {0x01, 0x00, 0x00, 0x00}}};
  for (const Step& step : steps) {
    Advance(step.gap);
    Report("first", step.report);
  }
  ASSERT_TRUE(bus.Plug(WheelMouse("second", 0x0461)));
  Advance(5000);
  Report("second", {0x02, 0x00, 0x00, 0x00});
  ASSERT_TRUE(bus.Unplug("first"));
  Stop();
  recording->WriteCommand(script::CallDevice{script::DeviceCall::kStop});
  addon.reset();
  recording->WriteCommand(script::CallDevice{script::DeviceCall::kUnload});

  const std::vector<std::string> live = Relative(recorder.Messages());
  const std::vector<std::string> threads = WithoutThreadIds(recorder.Lines("thread"));
  ASSERT_EQ(live.size(), 8u) << ::testing::PrintToString(live) << script.str();
  recorder.Clear();
  Advance(10'000'000);  // beyond the click speed, so the replay's first press counts anew
  platform::usb::SimulatedBus replay_bus;
  platform::usb::SetBackend(&replay_bus);
  {
    testing_support::ScenarioReplay replay(replay_bus, recorder);
    ASSERT_TRUE(replay.Run(script.str())) << script.str();
  }
  EXPECT_THAT(Relative(recorder.Messages()), ::testing::ElementsAreArray(live)) << script.str();
  EXPECT_THAT(WithoutThreadIds(recorder.Lines("thread")), ::testing::ElementsAreArray(threads));
}

// The order in which the kit hears of things is not always the order in which they happened.
class ScenarioRecorderTest : public ::testing::Test {
 protected:
  platform::usb::DeviceListing Mouse(const std::string& name) {
    return platform::usb::DescribeDevice(name, WheelMouse(name).descriptor);
  }

  std::ostringstream out;
  platform::usb::ScenarioRecorder recorder{out, [] { return steady_clock::time_point(); }};
};

TEST_F(ScenarioRecorderTest, RemovalBeforeTheOpenFollowsThePlugLine) {
  auto arrival = recorder.Arrived("m");
  recorder.Left("m");
  recorder.Opened(*arrival, Mouse("m"));
  EXPECT_EQ(out.str(),
            "plug d1 vendor=0x045E type=interrupt dir=in packet=4  # m 045e:0040\n"
            "unplug d1\n");
}

TEST_F(ScenarioRecorderTest, TransferWithoutDataIsAFailure) {
  auto arrival = recorder.Arrived("m");
  recorder.Opened(*arrival, Mouse("m"));
  const uint8 bytes[] = {0x01, 0x02};
  recorder.Report(*arrival, bytes, 0);
  recorder.Report(*arrival, bytes, 2);
  EXPECT_EQ(out.str(),
            "plug d1 vendor=0x045E type=interrupt dir=in packet=4  # m 045e:0040\n"
            "fail d1\n"
            "report d1 01 02\n");
}

TEST_F(ScenarioRecorderTest, AnArrivalReportedTwiceIsPluggedOnce) {
  auto listed = recorder.Arrived("m");
  auto announced = recorder.Arrived("m");
  recorder.Opened(*listed, Mouse("m"));
  recorder.Forget(announced);  // the kit drops the second report unopened
  recorder.Left("m");
  EXPECT_EQ(out.str(),
            "plug d1 vendor=0x045E type=interrupt dir=in packet=4  # m 045e:0040\n"
            "unplug d1\n");
}

}  // namespace
