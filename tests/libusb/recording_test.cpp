// A session on the mocked bus, recorded through RecordingBackend over libusb, replays on the
// simulated bus to the same events.
#include <regex>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "libusb/LibusbTest.h"
#include "platform/Clock.h"
#include "platform/InputPreferences.h"
#include "platform/control/Backends.h"
#include "platform/control/Clock.h"
#include "platform/control/Preferences.h"
#include "recording/RecordingBackend.h"
#include "support/ScenarioReplay.h"

namespace {

using ::testing::ContainsRegex;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing_support::WithoutThreadIds;

// The recorded times are real and the replayed ones virtual, so the stamps differ; everything
// else must not.
std::vector<std::string> WithoutStamps(const std::vector<BMessage>& messages) {
  static const std::regex stamp(" when:int64=[0-9]+");
  std::vector<std::string> events;
  for (const BMessage& message : messages) {
    events.push_back(std::regex_replace(message.ToString(), stamp, ""));
  }
  return events;
}

using RecordingTest = testing_support::LibusbTest;

TEST_F(RecordingTest, RecordedSessionReplaysToTheSameEvents) {
  // Long enough that the real pauses between the recorded presses count as in the live run, where
  // the virtual clock stood still.
  platform::SetPreference(platform::Preference::kClickSpeed, 60'000'000);
  WriteSettings("0\n1\n2\n43\n43\n");
  usb_mock::MockUsbDevice& mouse = PlugFixtureMouse();
  StartBackend();
  std::ostringstream script;
  platform::usb::RecordingBackend recording(*backend, script);
  platform::usb::SetBackend(&recording);

  recording.WriteCommand(script::CallDevice{script::DeviceCall::kLoad});
  StartAddOn();
  recording.WriteCommand(script::CallDevice{script::DeviceCall::kStart});
  ASSERT_TRUE(mouse.WaitForReader());
  for (std::vector<uint8_t> report : {std::vector<uint8_t>{0x00, 0x05, 0xfb, 0x00},
                                      {0x01, 0x00, 0x00, 0x00},
                                      {0x00, 0x00, 0x00, 0x00},
                                      {0x01, 0x00, 0x00, 0x00},
                                      {0x03, 0x01, 0x00, 0x01},
                                      {0x00, 0x00, 0x00, 0x00},
                                      {0x02, 0x7f}}) {
    Send(mouse, report);
  }
  usb_mock::MockUsbDevice& second = Plug(usb_mock::DeviceSpec{.address = 3});
  ASSERT_TRUE(recorder.WaitForLines(R"(thread    start "USB intelliMouse #2")"));
  ASSERT_TRUE(second.WaitForReader());
  Send(second, {0x04, 0x00, 0x00, 0x00});
  Unplug(mouse);
  ASSERT_TRUE(recorder.WaitForLines(R"(thread    end "USB intelliMouse #1")"));
  StopAddOn();
  recording.WriteCommand(script::CallDevice{script::DeviceCall::kStop});
  addon.reset();
  platform::usb::SetBackend(backend.get());

  const std::vector<std::string> live = WithoutStamps(recorder.Messages());
  const std::vector<std::string> live_threads = WithoutThreadIds(recorder.Lines("thread"));
  ASSERT_GE(live.size(), 8u);
  EXPECT_THAT(script.str(), ContainsRegex("plug d[12] vendor=0x1D6B type=interrupt dir=in "
                                          "packet=4  # 001/001 1d6b:0002\n"));
  EXPECT_THAT(script.str(), ContainsRegex("plug d[12] vendor=0x045E type=interrupt dir=in "
                                          "packet=4  # 001/002 045e:0040\n"));
  EXPECT_THAT(script.str(), ContainsRegex("\nreport d[12] 00 05 fb 00\n"));
  EXPECT_THAT(script.str(), ContainsRegex("\nreport d[12] 02 7f\n"));

  // The replay starts after the live run's last click, so that its first press counts anew.
  platform::AdvanceVirtualClock(120'000'000);
  recorder.Clear();
  platform::usb::SetBackend(&bus);
  {
    testing_support::ScenarioReplay replay(bus, recorder);
    ASSERT_TRUE(replay.Run(script.str())) << script.str();
  }
  EXPECT_THAT(WithoutStamps(recorder.Messages()), ElementsAreArray(live)) << script.str();
  EXPECT_THAT(WithoutThreadIds(recorder.Lines("thread")), ElementsAreArray(live_threads));
}

}  // namespace
