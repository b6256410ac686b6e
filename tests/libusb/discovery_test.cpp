// Which mocked devices the libusb backend finds and what it does to them: a wheel mouse present at
// the start or plugged in later, two at once, a device that cannot be opened, and devices the
// add-on does not read, which must be left exactly as the kernel has them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "libusb/LibusbTest.h"
#include "recording/DeviceListing.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using usb_mock::DeviceSpec;
using usb_mock::EndpointSpec;
using usb_mock::InterfaceSpec;

class DiscoveryTest : public testing_support::LibusbTest,
                      public ::testing::WithParamInterface<bool> {};

TEST_P(DiscoveryTest, WheelMouseIsReadAfterSetProtocol) {
  const bool plugged_later = GetParam();
  usb_mock::MockUsbDevice* mouse = nullptr;
  if (!plugged_later) mouse = &PlugFixtureMouse();
  StartBackend();
  StartAddOn();
  if (plugged_later) {
    EXPECT_THAT(recorder.Lines("thread    start"), IsEmpty());
    mouse = &PlugFixtureMouse();
  }
  ASSERT_TRUE(recorder.WaitForLines(R"(thread    start "USB intelliMouse #1")"));
  ASSERT_TRUE(mouse->WaitForReader());

  // The mouse was configured already, so the kernel was not asked to set it again; the HID driver
  // let go of interface 0 just before the protocol request.
  EXPECT_THAT(mouse->Calls(), ElementsAre("detach 0", "claim 0", "control 21 0b 0001 0000 0000"));
  EXPECT_THAT(recorder.Lines("usb       001/002 configuration"),
              ElementsAre("usb       001/002 configuration index=0 ok",
                          "usb       001/002 configuration index=0 ok"));
  EXPECT_THAT(
      recorder.UsbLines("control"),
      ElementsAre("usb       001/002 control type=0x21 request=0x0b value=1 index=0 length=0 ok"));
  // The root hub was offered too, made "active" in the configuration it already had, and left.
  EXPECT_THAT(recorder.Lines("usb       001/001 configuration"),
              ElementsAre("usb       001/001 configuration index=0 ok"));
  EXPECT_THAT(mock->Device("/dev/bus/usb/001/001").Calls(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(PresentOrPluggedLater, DiscoveryTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "PluggedLater" : "Present"; });

using TwoMiceTest = testing_support::LibusbTest;

TEST_F(TwoMiceTest, BothAreReadAtOnce) {
  usb_mock::MockUsbDevice& first = PlugFixtureMouse();
  usb_mock::MockUsbDevice& second = Plug(DeviceSpec{.address = 3, .vendor_id = 0x046D});
  StartBackend();
  StartAddOn();
  ASSERT_TRUE(first.WaitForReader());
  ASSERT_TRUE(second.WaitForReader());
  EXPECT_THAT(recorder.Lines("thread    start"),
              UnorderedElementsAre(R"(thread    start "USB intelliMouse #1" id=1 priority=104)",
                                   R"(thread    start "USB intelliMouse #2" id=2 priority=104)"));

  // Both reports are out before either reader has handled its own.
  first.QueueReport({0x00, 0x00, 0x00, 0x01});
  second.QueueReport({0x00, 0x00, 0x00, 0xff});
  ASSERT_TRUE(first.WaitForReader());
  ASSERT_TRUE(second.WaitForReader());
  EXPECT_THAT(Events(),
              UnorderedElementsAre("event     _MWC when=1000000000000 be:wheel_delta_y=-2.0",
                                   "event     _MWC when=1000000000000 be:wheel_delta_y=2.0"));
}

TEST_F(TwoMiceTest, DeviceThatCannotBeOpenedIsNotReported) {
  usb_mock::DeviceRecord locked = usb_mock::MakeRecord(DeviceSpec{.address = 3});
  locked.opens = false;
  Plug(locked);
  usb_mock::MockUsbDevice& mouse = PlugFixtureMouse();
  StartBackend();
  StartAddOn();
  ASSERT_TRUE(mouse.WaitForReader());
  EXPECT_THAT(recorder.Lines("usb       001/003 configuration"), IsEmpty());
  EXPECT_THAT(recorder.Lines("thread    start"),
              ElementsAre(R"(thread    start "USB intelliMouse #1" id=1 priority=104)"));
}

// A device the add-on does not read: it may be made active in the configuration it has, and
// nothing else.
struct UntouchedCase {
  const char* name;
  DeviceSpec spec;
  std::vector<std::string> calls;    // what the device is asked, all told
  const char* configuration = "ok";  // the roster's making configuration 0 active
};

void PrintTo(const UntouchedCase& c, std::ostream* out) {
  *out << c.name;
}

class UntouchedTest : public testing_support::LibusbTest,
                      public ::testing::WithParamInterface<UntouchedCase> {};

TEST_P(UntouchedTest, KeepsItsDriversAndConfiguration) {
  const UntouchedCase& c = GetParam();
  usb_mock::MockUsbDevice& device = Plug(c.spec);
  const std::string name = testing_support::BackendName(device);
  StartBackend();
  StartAddOn();
  // A reader, if the roster started one, has tried and failed its protocol request.
  const bool read = recorder.Lines("thread    start").size() == 1;
  if (read) {
    ASSERT_TRUE(recorder.WaitForLines("usb       " + name +
                                      " control type=0x21 request=0x0b value=1 index=0 length=0 "
                                      "B_NOT_ALLOWED"));
  }
  StopAddOn();
  addon.reset();

  const std::string configuration = "usb       " + name + " configuration";
  EXPECT_EQ(recorder.Lines(configuration).at(0), configuration + " index=0 " + c.configuration);
  EXPECT_THAT(device.Calls(), ::testing::ElementsAreArray(c.calls));
  for (size_t number = 0; number < c.spec.interfaces.size(); ++number) {
    EXPECT_EQ(device.KernelDriver(static_cast<int>(number)),
              c.spec.interfaces[number].kernel_driver)
        << "interface " << number;
  }
  EXPECT_TRUE(device.WaitUntilClosed());
  EXPECT_THAT(Events(), IsEmpty());
}

const InterfaceSpec kMouseInterface{};
const InterfaceSpec kKeyboardInterface{
    .endpoints = {EndpointSpec{.address = 0x82, .max_packet_size = 8}}};

INSTANTIATE_TEST_SUITE_P(
    Devices, UntouchedTest,
    ::testing::Values(
        UntouchedCase{"OtherVendorConfigured", DeviceSpec{.vendor_id = 0x1234}, {}},
        UntouchedCase{"OtherVendorUnconfigured",
                      DeviceSpec{.vendor_id = 0x1234,
                                 .active_configuration = 0,
                                 .interfaces = {InterfaceSpec{.kernel_driver = ""}}},
                      {"set-configuration 1"}},
        UntouchedCase{"AcceptedVendorNotAMouse",
                      DeviceSpec{.interfaces = {InterfaceSpec{
                                     .endpoints = {EndpointSpec{.max_packet_size = 8}}}}},
                      {}},
        // Another configuration would unbind the driver the kernel has bound.
        UntouchedCase{
            "OtherVendorInAnotherConfiguration",
            DeviceSpec{.vendor_id = 0x1234, .configurations = 2, .active_configuration = 2},
            {},
            "B_NOT_ALLOWED"},
        // A mouse that shares itself with a keyboard driver stays with the kernel as a whole.
        UntouchedCase{"MouseSharedWithAKernelDriver",
                      DeviceSpec{.interfaces = {kMouseInterface, kKeyboardInterface}},
                      {}}),
    [](const auto& info) { return info.param.name; });

using ListingTest = testing_support::LibusbTest;

TEST_F(ListingTest, ListsTheDevicesThatOpenAndChangesNothing) {
  usb_mock::MockUsbDevice& mouse = PlugFixtureMouse();
  usb_mock::DeviceRecord locked = usb_mock::MakeRecord(DeviceSpec{.address = 3});
  locked.opens = false;
  Plug(locked);
  usb_mock::MockUsbDevice& keyboard = Plug(DeviceSpec{
      .address = 4, .vendor_id = 0x04d9, .product_id = 0x1702, .interfaces = {kKeyboardInterface}});
  StartBackend();

  std::vector<std::string> lines;
  for (const auto& device : platform::usb::ListDevices(*backend)) {
    lines.push_back(platform::usb::FormatListing(device));
  }
  EXPECT_THAT(lines, UnorderedElementsAre("001/001 1d6b:0002 endpoint 0x81 interrupt in packet 4",
                                          "001/002 045e:0040 endpoint 0x81 interrupt in packet 4",
                                          "001/004 04d9:1702 endpoint 0x82 interrupt in packet 8"));
  EXPECT_THAT(mouse.Calls(), IsEmpty());
  EXPECT_THAT(keyboard.Calls(), IsEmpty());
  EXPECT_TRUE(mouse.WaitUntilClosed());
}

}  // namespace
