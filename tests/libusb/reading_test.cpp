// Reports from a mocked mouse through libusb to the add-on's events, and the readers' ends: the
// mouse pulled out, the roster stopped while nothing is pending, and a protocol request sent while
// the reader waits.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "libusb/LibusbTest.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using usb_mock::DeviceSpec;

// An event line of the trace, at the test's start.
std::string Event(const std::string& what, const std::string& fields) {
  return "event     " + what + " when=" + std::to_string(testing_support::kTestStart) + " " +
         fields;
}

struct ReportCase {
  const char* name;
  std::vector<std::vector<uint8_t>> reports;
  std::vector<std::string> events;
};

void PrintTo(const ReportCase& c, std::ostream* out) {
  *out << c.name;
}

class ReportTest : public testing_support::LibusbTest,
                   public ::testing::WithParamInterface<ReportCase> {};

// Buttons 0 to 2 act as the three mouse buttons; the default mouse speed scales moves larger than
// one count by four.
TEST_P(ReportTest, BecomesTheExactEvents) {
  WriteSettings("0\n1\n2\n43\n43\n");
  usb_mock::MockUsbDevice& mouse = PlugFixtureMouse();
  StartBackend();
  StartAddOn();
  ASSERT_TRUE(mouse.WaitForReader());
  for (const auto& report : GetParam().reports) Send(mouse, report);
  EXPECT_THAT(Events(), ElementsAreArray(GetParam().events));
}

INSTANTIATE_TEST_SUITE_P(
    Reports, ReportTest,
    ::testing::Values(
        ReportCase{"SmallMove", {{0x00, 0x01, 0xff, 0x00}}, {Event("_MMV", "buttons=0 y=1 x=1")}},
        ReportCase{"LargeMove", {{0x00, 0x05, 0xfb, 0x00}}, {Event("_MMV", "buttons=0 y=20 x=20")}},
        ReportCase{"WheelBothWays",
                   {{0x00, 0x00, 0x00, 0x01}, {0x00, 0x00, 0x00, 0xff}},
                   {Event("_MWC", "be:wheel_delta_y=-2.0"), Event("_MWC", "be:wheel_delta_y=2.0")}},
        ReportCase{
            "PressWithMotionThenRelease",
            {{0x01, 0x03, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}},
            {Event("_MMV", "buttons=0 y=0 x=12"), Event("_MDN", "x=0 y=0 buttons=1 clicks=1"),
             Event("_MUP", "x=0 y=0 buttons=0")}},
        ReportCase{"TwoButtonsInOneReport",
                   {{0x06, 0x00, 0x00, 0x00}},
                   {Event("_MDN", "x=0 y=0 buttons=2 clicks=1"),
                    Event("_MDN", "x=0 y=0 buttons=6 clicks=2")}},
        ReportCase{"ShortReportIsDropped", {{0x01, 0x05, 0x05}}, {}}),
    [](const auto& info) { return info.param.name; });

using ReaderEndTest = testing_support::LibusbTest;

TEST_F(ReaderEndTest, RemovalEndsTheReaderAndTheNextMouseGetsNumberTwo) {
  usb_mock::MockUsbDevice& first = PlugFixtureMouse();
  StartBackend();
  StartAddOn();
  ASSERT_TRUE(first.WaitForReader());
  usb_mock::MockUsbDevice& second = Plug(DeviceSpec{.address = 3});
  ASSERT_TRUE(recorder.WaitForLines(R"(thread    start "USB intelliMouse #2")"));
  ASSERT_TRUE(second.WaitForReader());

  Unplug(first);
  ASSERT_TRUE(recorder.WaitForLines("thread    end"));
  EXPECT_THAT(recorder.Lines("thread    end"),
              ElementsAre(R"(thread    end "USB intelliMouse #1" id=1)"));
  EXPECT_TRUE(first.WaitUntilClosed());

  usb_mock::MockUsbDevice& third = Plug(DeviceSpec{.address = 4});
  ASSERT_TRUE(recorder.WaitForLines(R"(thread    start "USB intelliMouse #2")", 2));
  ASSERT_TRUE(third.WaitForReader());
  Send(third, {0x00, 0x00, 0x00, 0x01});
  Send(second, {0x00, 0x00, 0x00, 0x02});
  EXPECT_THAT(Events(), ElementsAre(Event("_MWC", "be:wheel_delta_y=-2.0"),
                                    Event("_MWC", "be:wheel_delta_y=-4.0")));
}

TEST_F(ReaderEndTest, StopWithNothingPendingCancelsTheWaitingTransfer) {
  usb_mock::MockUsbDevice& mouse = PlugFixtureMouse();
  StartBackend();
  StartAddOn();
  ASSERT_TRUE(mouse.WaitForReader());

  StopAddOn();
  // Stop returns with the reader ended: both its transfers, which had no time-out, were discarded.
  EXPECT_THAT(recorder.Lines("thread    end"),
              ElementsAre(R"(thread    end "USB intelliMouse #1" id=1)"));
  EXPECT_THAT(mouse.Calls(), ::testing::Contains("discard 81").Times(2));
  EXPECT_EQ(mouse.UrbsInFlight(), 0u);
  EXPECT_EQ(mouse.InterruptRequestsSubmitted(), usb_mock::kReaderRequests);
  EXPECT_TRUE(mouse.WaitUntilClosed()) << mouse.OpenDescriptors() << " " << mouse.UrbsInFlight();
}

TEST_F(ReaderEndTest, ProtocolRequestRunsWhileTheReaderWaits) {
  usb_mock::MockUsbDevice& mouse = PlugFixtureMouse();
  usb_mock::MockUsbDevice& other = Plug(DeviceSpec{.address = 3, .vendor_id = 0x1234});
  StartBackend();
  StartAddOn();
  ASSERT_TRUE(mouse.WaitForReader());

  // Pulling out a device of another vendor makes the roster send the request to every mouse.
  Unplug(other);
  ASSERT_TRUE(recorder.WaitForLines("usb       001/002 control", 2));
  EXPECT_THAT(mouse.Calls(), ElementsAre("detach 0", "claim 0", "control 21 0b 0001 0000 0000",
                                         "control 21 0b 0001 0000 0000"));
  // The reader's transfers were never disturbed, and still deliver.
  EXPECT_EQ(mouse.InterruptRequestsSubmitted(), usb_mock::kReaderRequests);
  Send(mouse, {0x00, 0x00, 0x00, 0x01});
  EXPECT_THAT(Events(), ElementsAre(Event("_MWC", "be:wheel_delta_y=-2.0")));
}

}  // namespace
