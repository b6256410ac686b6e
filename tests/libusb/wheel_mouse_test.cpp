// The wheel mouse is described once (platform/usb/WheelMouse.h): the fixture file's mouse, the
// mock's default device, the simulated bus's mouse and a script's plain `plug` all are that mouse.
#include <gtest/gtest.h>

#include "mock/DeviceRecord.h"
#include "platform/usb/SimulatedBus.h"
#include "script/parser.h"
#include "simulated_device.h"

namespace usb_mock {

// GoogleTest finds this through the argument's namespace, so it has to stay in usb_mock; without
// it a failed comparison could not show the fields by name.
void PrintTo(const DescribedDevice& d, std::ostream* os) {
  *os << std::hex << d.vendor_id << ":" << d.product_id << " class " << d.interface_class
      << " endpoint " << int{d.endpoint.address} << " " << int{d.endpoint.attributes} << " "
      << d.endpoint.max_packet_size;
}

}  // namespace usb_mock

namespace {

namespace wheel_mouse = platform::usb::wheel_mouse;

const usb_mock::DescribedDevice kWheelMouse{
    wheel_mouse::kVendorId,
    wheel_mouse::kProductId,
    wheel_mouse::kInterfaceClass,
    {wheel_mouse::kEndpointAddress, wheel_mouse::kEndpointAttributes, wheel_mouse::kPacketSize}};

// Reduces a full descriptor to the fields of the first endpoint of the first interface in the
// first configuration. The at() calls throw if any of those is missing, so an empty descriptor
// fails the test instead of being read out of bounds.
usb_mock::DescribedDevice Described(const platform::usb::DeviceDescriptor& descriptor) {
  const platform::usb::InterfaceDescriptor& interface =
      descriptor.configurations.at(0).interfaces.at(0);
  const platform::usb::EndpointDescriptor& endpoint = interface.endpoints.at(0);
  return {descriptor.vendor_id,
          descriptor.product_id,
          interface.interface_class,
          {endpoint.address, endpoint.attributes, endpoint.max_packet_size}};
}

TEST(WheelMouseTest, TheFixtureFilesMouseIsTheDescribedOne) {
  const std::vector<usb_mock::DeviceRecord> fixture =
      usb_mock::ReadRecords(usb_mock::WheelMouseFixturePath());
  // Has to stop the test on a mismatch, since fixture[1] is read next.
  ASSERT_EQ(fixture.size(), 2u);  // the root hub, then the mouse
  EXPECT_EQ(usb_mock::Describe(fixture[1].descriptors), kWheelMouse);
}

// With no field set, this pins the defaults themselves: a spec that names only an address, as the
// reader tests use, still describes this mouse.
TEST(WheelMouseTest, TheMocksDefaultDeviceIsTheDescribedOne) {
  EXPECT_EQ(usb_mock::Describe(usb_mock::MakeRecord(usb_mock::DeviceSpec{}).descriptors),
            kWheelMouse);
}

TEST(WheelMouseTest, TheSimulatedBusAndAPlainPlugMakeTheDescribedOne) {
  EXPECT_EQ(Described(platform::usb::WheelMouse("m1").descriptor), kWheelMouse);
  const script::ParsedScript parsed = script::ParseScript("plug m1");
  ASSERT_EQ(parsed.steps.size(), 1u);
  // Throws if the line parsed to some other command, which also fails the test.
  const auto& plug = std::get<script::PlugDevice>(parsed.steps[0].command);
  EXPECT_EQ(Described(MakeSimulatedDevice(plug).descriptor), kWheelMouse);
}

}  // namespace
