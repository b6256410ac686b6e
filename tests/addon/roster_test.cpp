// The roster: which devices are mice, what every device goes through, and how mice leave.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "intelliDevice/intelliDevice.h"
#include "platform/Thread.h"
#include "platform/control/Threads.h"
#include "support/AddonTest.h"
#include "usbRoster/usbRoster.h"

namespace {

using platform::usb::SimulatedDevice;
using platform::usb::WheelMouse;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing_support::DownLine;
using testing_support::KeyLine;
using testing_support::MoveLine;
using testing_support::UpLine;
using testing_support::WheelLine;

// Leaves the roster idle after SetUp. A test can therefore plug devices before StartRoster, to see
// them found at the start, or after it, to see them arrive.
class MouseRosterTest : public testing_support::AddonTest {
 protected:
  void SetUp() override {
    AddonTest::SetUp();
    owner = std::make_unique<IntelliMouseUSBInputDevice>();
    roster = std::make_unique<usbRoster>(owner.get());
  }
  void TearDown() override {
    // The roster was made with a raw pointer to the owner, so it goes first. A test may already
    // have reset it; resetting an empty unique_ptr does nothing.
    roster.reset();
    owner.reset();
    AddonTest::TearDown();
  }

  // Starts watching and lets the readers of the mice present reach their first transfer.
  void StartRoster() {
    roster->Start();
    // A failed ASSERT returns from this helper only, so the calling test still runs on to its own
    // checks.
    ASSERT_TRUE(bus.WaitAllHandled());
  }

  std::unique_ptr<IntelliMouseUSBInputDevice> owner;
  std::unique_ptr<usbRoster> roster;
};

struct AcceptanceCase {
  const char* name;
  // A plain function pointer, so the edits below must be lambdas without captures. Each one
  // changes a default WheelMouse before it is plugged in.
  void (*edit)(SimulatedDevice&);
  bool accepted;
  bool configured;  // configuration 0 active afterwards
};

class AcceptanceTest : public MouseRosterTest,
                       public ::testing::WithParamInterface<AcceptanceCase> {};

// An accepted device must give both a list entry and a live thread, a rejected one neither.
// Configuration is checked separately, since a device can be configured and still be turned down:
// other_vendor expects no mouse but an active configuration.
TEST_P(AcceptanceTest, AcceptsOnlyWheelMiceOfTheKnownVendors) {
  SimulatedDevice device = WheelMouse("d");
  GetParam().edit(device);
  ASSERT_TRUE(bus.Plug(device));
  StartRoster();
  EXPECT_EQ(roster->Mice().size(), GetParam().accepted ? 1u : 0u);
  EXPECT_EQ(platform::CountLiveThreads(), GetParam().accepted ? 1u : 0u);
  EXPECT_EQ(bus.ActiveConfiguration("d").has_value(), GetParam().configured);
  roster->Stop();
}

// Returns a reference into the device, so assigning through it edits the descriptor in place. The
// indexes are unchecked: the first configuration, interface and endpoint must still exist when
// this is called.
auto& Endpoint(SimulatedDevice& device) {
  return device.descriptor.configurations[0].interfaces[0].endpoints[0];
}

// Each case differs from the default mouse in at most one respect, so a failure points at one
// condition. The last three end without an active configuration: there is none to set, the request
// is refused, or the device does not open.
INSTANTIATE_TEST_SUITE_P(
    Devices, AcceptanceTest,
    ::testing::Values(
        AcceptanceCase{"microsoft", [](SimulatedDevice&) {}, true, true},
        AcceptanceCase{"logitech", [](SimulatedDevice& d) { d.descriptor.vendor_id = 0x046D; },
                       true, true},
        AcceptanceCase{"vendor_0461", [](SimulatedDevice& d) { d.descriptor.vendor_id = 0x0461; },
                       true, true},
        AcceptanceCase{"other_vendor", [](SimulatedDevice& d) { d.descriptor.vendor_id = 0x1234; },
                       false, true},
        AcceptanceCase{"packet_size_8", [](SimulatedDevice& d) { Endpoint(d).max_packet_size = 8; },
                       false, true},
        AcceptanceCase{
            "bulk_endpoint",
            [](SimulatedDevice& d) { Endpoint(d).attributes = platform::usb::kTransferTypeBulk; },
            false, true},
        AcceptanceCase{"output_endpoint", [](SimulatedDevice& d) { Endpoint(d).address = 0x01; },
                       false, true},
        AcceptanceCase{"no_endpoint",
                       [](SimulatedDevice& d) {
                         d.descriptor.configurations[0].interfaces[0].endpoints.clear();
                       },
                       false, true},
        AcceptanceCase{
            "no_interface",
            [](SimulatedDevice& d) { d.descriptor.configurations[0].interfaces.clear(); }, false,
            true},
        AcceptanceCase{"no_configuration",
                       [](SimulatedDevice& d) { d.descriptor.configurations.clear(); }, false,
                       false},
        AcceptanceCase{"configuration_refused",
                       [](SimulatedDevice& d) { d.configuration_refused = true; }, false, false},
        AcceptanceCase{"cannot_open", [](SimulatedDevice& d) { d.open_fails = true; }, false,
                       false}),
    [](const auto& info) { return std::string(info.param.name); });

// The cannot_open case sees only the outcome. Here the recorder shows that no request was even
// tried, since a refused one would leave a B_ERROR line.
TEST_F(MouseRosterTest, NothingAtAllIsDoneToADeviceThatDoesNotOpen) {
  SimulatedDevice device = WheelMouse("d");
  device.open_fails = true;
  ASSERT_TRUE(bus.Plug(device));
  StartRoster();
  EXPECT_THAT(recorder.UsbLines("configuration"), IsEmpty());
  EXPECT_THAT(recorder.UsbLines("control"), IsEmpty());
}

// With vendor 0x1234 the keyboard never becomes a listed mouse, so its removal can only show
// through the request that m1 gets.
TEST_F(MouseRosterTest, DeviceAddedKeepsEveryDeviceSoItsRemovalIsSeen) {
  StartRoster();
  SimulatedDevice keyboard = WheelMouse("keyboard", 0x1234);
  ASSERT_TRUE(bus.Plug(keyboard));
  PlugMouse("m1");
  recorder.Clear();
  ASSERT_TRUE(bus.Unplug("keyboard"));  // another vendor: the mice get SET_PROTOCOL again
  EXPECT_THAT(
      recorder.UsbLines("control"),
      ElementsAre("usb       m1 control type=0x21 request=0x0b value=1 index=0 length=0 ok"));
}

TEST_F(MouseRosterTest, RemovingOneOfTwoMiceLeavesTheOther) {
  StartRoster();
  PlugMouse("m1");
  PlugMouse("m2");
  ASSERT_TRUE(bus.Unplug("m1"));
  ASSERT_EQ(roster->Mice().size(), 1u);
  EXPECT_STREQ(roster->Mice()[0]->GetDevice()->Name(), "m2");
  recorder.Clear();
  Report("m2", {0, 1, 0, 0});
  EXPECT_EQ(EventLines().size(), 1u);
}

TEST_F(MouseRosterTest, RemovingAnUnlistedDeviceOfAnAcceptedVendorChangesNothing) {
  StartRoster();
  PlugMouse("m1");
  SimulatedDevice keyboard = WheelMouse("keyboard");
  // The vendor is that of a default mouse, but a packet size of 8 keeps the device off the list.
  // Unlike the removal of a device from vendor 0x1234, this one must not cause a request to m1.
  Endpoint(keyboard).max_packet_size = 8;
  ASSERT_TRUE(bus.Plug(keyboard));
  recorder.Clear();
  ASSERT_TRUE(bus.Unplug("keyboard"));
  EXPECT_THAT(recorder.Lines(), IsEmpty());
  EXPECT_EQ(roster->Mice().size(), 1u);
}

TEST_F(MouseRosterTest, RemovingAnotherVendorsDeviceResetsEveryMouseInOrder) {
  StartRoster();
  SimulatedDevice refusing = WheelMouse("m1");
  refusing.control_refused = true;  // a refusal does not stop the walk
  ASSERT_TRUE(bus.Plug(refusing));
  PlugMouse("m2");
  ASSERT_TRUE(bus.Plug(WheelMouse("hub", 0x8087)));
  recorder.Clear();
  ASSERT_TRUE(bus.Unplug("hub"));
  EXPECT_THAT(
      recorder.UsbLines("control"),
      ElementsAre("usb       m1 control type=0x21 request=0x0b value=1 index=0 length=0 B_ERROR",
                  "usb       m2 control type=0x21 request=0x0b value=1 index=0 length=0 ok"));
}

TEST_F(MouseRosterTest, StopDropsEveryMouseWithoutResettingThem) {
  // Unplugging such a hub resets the mice. It is present here to show that Stop, which lets go of
  // everything, does not set off the same requests.
  ASSERT_TRUE(bus.Plug(WheelMouse("hub", 0x8087)));
  for (const char* name : {"m1", "m2", "m3"}) ASSERT_TRUE(bus.Plug(WheelMouse(name)));
  StartRoster();
  ASSERT_EQ(roster->Mice().size(), 3u);
  recorder.Clear();
  roster->Stop();
  EXPECT_THAT(roster->Mice(), IsEmpty());
  EXPECT_EQ(platform::CountLiveThreads(), 0u);
  EXPECT_EQ(intelliDevice::count, 0);
  EXPECT_THAT(recorder.UsbLines("control"), IsEmpty());
  EXPECT_EQ(recorder.Lines("thread    end").size(), 3u);
}

TEST_F(MouseRosterTest, StartAfterStopAcceptsTheMiceAgainButNeverResetsThem) {
  PlugMouse("m1");
  StartRoster();
  roster->Stop();
  // The second start finds m1 still on the bus and lists it again, but from here on the hub's
  // removal sends it no request.
  StartRoster();
  EXPECT_EQ(roster->Mice().size(), 1u);
  ASSERT_TRUE(bus.Plug(WheelMouse("hub", 0x8087)));
  recorder.Clear();
  ASSERT_TRUE(bus.Unplug("hub"));
  EXPECT_THAT(recorder.UsbLines("control"), IsEmpty());
}

TEST_F(MouseRosterTest, AMouseWhoseOwnConfigurationFailsStaysListedWithoutAReader) {
  SimulatedDevice device = WheelMouse("m1");
  device.configurations_before_refusal = 1;  // the roster's request succeeds, the reader's fails
  ASSERT_TRUE(bus.Plug(device));
  StartRoster();
  EXPECT_THAT(recorder.UsbLines("configuration"),
              ElementsAre("usb       m1 configuration index=0 ok",
                          "usb       m1 configuration index=0 B_ERROR"));
  ASSERT_EQ(roster->Mice().size(), 1u);
  // The mouse object exists, as the count below shows, but has no thread. List size and thread
  // count can therefore differ, and removing a mouse must also work when no reader is running.
  EXPECT_EQ(platform::CountLiveThreads(), 0u);
  EXPECT_EQ(intelliDevice::count, 1);
  ASSERT_TRUE(bus.QueueReport("m1", {0x01, 0, 0, 0}));  // nobody reads it
  EXPECT_TRUE(recorder.Messages().empty());

  // It is still reset, and it leaves like any other mouse.
  ASSERT_TRUE(bus.Plug(WheelMouse("hub", 0x8087)));
  ASSERT_TRUE(bus.Unplug("hub"));
  EXPECT_THAT(
      recorder.UsbLines("control"),
      ElementsAre("usb       m1 control type=0x21 request=0x0b value=1 index=0 length=0 ok"));
  ASSERT_TRUE(bus.Unplug("m1"));
  EXPECT_THAT(roster->Mice(), IsEmpty());
  EXPECT_EQ(intelliDevice::count, 0);
}

TEST_F(MouseRosterTest, DestroyingAWatchingRosterDropsItsMiceThroughTheNormalPath) {
  for (const char* name : {"m1", "m2", "m3"}) ASSERT_TRUE(bus.Plug(WheelMouse(name)));
  StartRoster();
  ASSERT_EQ(platform::CountLiveThreads(), 3u);
  // No Stop comes first, so the destructor itself has to end all three readers and let go of the
  // mice.
  roster.reset();
  EXPECT_EQ(platform::CountLiveThreads(), 0u);
  EXPECT_EQ(intelliDevice::count, 0);
  EXPECT_EQ(recorder.Lines("thread    end").size(), 3u);
}

TEST_F(MouseRosterTest, MiceArriveAfterStartOnTheKitsThread) {
  StartRoster();
  PlugMouse("late");
  EXPECT_EQ(roster->Mice().size(), 1u);
  recorder.Clear();
  // The last byte is the wheel: a step of 1 comes out as -2 here, so both sign and size change on
  // the way to the event.
  Report("late", {0, 0, 0, 1});
  EXPECT_THAT(EventLines(), ElementsAre(WheelLine(-2)));
}

}  // namespace
