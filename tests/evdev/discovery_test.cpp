// Which input devices the evdev backend finds and how the add-on sees them: mice present at the
// start and plugged in later, their descriptors, and the devices that are not mice.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "evdev/EvdevTest.h"
#include "recording/DeviceListing.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

using EvdevDiscoveryTest = testing_support::EvdevTest;

std::vector<std::string> Listing(platform::usb::Backend& backend) {
  std::vector<std::string> lines;
  for (const auto& device : platform::usb::ListDevices(backend))
    lines.push_back(platform::usb::FormatListing(device));
  return lines;
}

// Whatever the bus, the add-on sees a USB wheel mouse with the input device's own ids, and a
// keyboard is not offered at all.
TEST_F(EvdevDiscoveryTest, ListsEveryMouseAsAWheelMouseWithItsOwnIds) {
  mock->Plug(evdev_mock::WheelMouse(5));
  mock->Plug(evdev_mock::OtherVendorMouse(6));
  mock->Plug(evdev_mock::Keyboard(7));
  StartBackend();
  EXPECT_THAT(Listing(*backend),
              UnorderedElementsAre("input/event5 046d:c077 endpoint 0x81 interrupt in packet 4",
                                   "input/event6 1532:0084 endpoint 0x81 interrupt in packet 4"));
  EXPECT_THAT(Complaints(), IsEmpty());
}

TEST_F(EvdevDiscoveryTest, AMousePresentAtStartAndOnePluggedLaterEachGetAReader) {
  evdev_mock::MockInputDevice& first = mock->Plug(evdev_mock::WheelMouse(5));
  StartBackend();
  StartAddOn();
  ASSERT_TRUE(recorder.WaitForLines("thread    start", 1));
  evdev_mock::MockInputDevice& second = mock->Plug(evdev_mock::HighResolutionMouse(8));
  ASSERT_TRUE(recorder.WaitForLines("thread    start", 2));
  first.Frame({{EV_REL, REL_X, 1}});
  ASSERT_TRUE(recorder.WaitForMessages(1));
  second.Frame({{EV_REL, REL_Y, 1}});
  EXPECT_THAT(WaitForEvents(2),
              ElementsAre("'_MMV' when:int64=1000000000000 buttons:int32=0 y:int32=0 x:int32=1",
                          "'_MMV' when:int64=1000000000000 buttons:int32=0 y:int32=-1 x:int32=0"));
  EXPECT_THAT(
      recorder.UsbLines("control"),
      ElementsAre(
          "usb       input/event5 control type=0x21 request=0x0b value=1 index=0 length=0 ok",
          "usb       input/event8 control type=0x21 request=0x0b value=1 index=0 length=0 ok"));
}

}  // namespace
