// What the host lists for each device a backend can open, and the plug attributes a recorded
// scenario gives it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "recording/DeviceListing.h"
#include "script/writer.h"
#include "support/PlatformTest.h"

namespace {

using platform::usb::DeviceDescriptor;
using platform::usb::SimulatedDevice;
using platform::usb::WheelMouse;
using ::testing::ElementsAre;

// Follows a device descriptor to the two texts made from it: the line the host lists and the
// attributes of the script's plug command. DescribeDevice reduces the descriptor to a listing, and
// both texts are built from that listing, so each case checks them side by side. The cases start
// from a wheel mouse and alter one part of its descriptor. The last test runs the listing over a
// simulated bus with several devices.
struct ListingCase {
  const char* name;
  SimulatedDevice device;
  std::string listing;
  std::string attributes;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ListingCase. Failures then show the case name instead of the raw bytes of the struct.
void PrintTo(const ListingCase& c, std::ostream* out) {
  *out << c.name;
}

// The shape is a plain function pointer, so only lambdas without captures fit. The default vendor
// differs from the 0x045E of an unaltered WheelMouse, which shows that the texts take it from the
// descriptor.
SimulatedDevice Shaped(void (*shape)(DeviceDescriptor&), uint16 vendor = 0x046D) {
  SimulatedDevice device = WheelMouse("d", vendor);
  shape(device.descriptor);
  return device;
}

class ListingTest : public ::testing::TestWithParam<ListingCase> {};

TEST_P(ListingTest, DescribesEndpointZeroOfInterfaceZero) {
  const ListingCase& c = GetParam();
  const auto listing = platform::usb::DescribeDevice("001/007", c.device.descriptor);
  EXPECT_EQ(platform::usb::FormatListing(listing), c.listing);
  // The plug command the recorder writes for it, as the script writer spells it.
  EXPECT_EQ(script::WriteCommand(script::PlugDevice{"d", platform::usb::ScenarioDevice(listing)}),
            "plug d " + c.attributes);
}

// The last three cases remove one level more each time, and the texts name the outermost level
// that is missing. Vendor 0xABCD also shows the spelling: lower-case digits in the listing,
// upper-case in the script.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ListingTest,
    ::testing::Values(
        ListingCase{"WheelMouse", WheelMouse("d"),
                    "001/007 045e:0040 endpoint 0x81 interrupt in packet 4",
                    "vendor=0x045E type=interrupt dir=in packet=4"},
        ListingCase{"BulkOut", Shaped([](DeviceDescriptor& d) {
                      // Address, attributes and packet size: the top bit of 0x02 is clear, which
                      // means out, and transfer type 2 is bulk.
                      d.configurations[0].interfaces[0].endpoints[0] = {0x02, 0x02, 64};
                    }),
                    "001/007 046d:0040 endpoint 0x02 bulk out packet 64",
                    "vendor=0x046D type=bulk dir=out packet=64"},
        // The script knows two transfer types; for the add-on anything but interrupt is alike.
        ListingCase{"Isochronous", Shaped([](DeviceDescriptor& d) {
                      // 0x83 is endpoint 3 with the top bit set for in, and transfer type 1 is
                      // isochronous.
                      d.configurations[0].interfaces[0].endpoints[0] = {0x83, 0x01, 192};
                    }),
                    "001/007 046d:0040 endpoint 0x83 isochronous in packet 192",
                    "vendor=0x046D type=bulk dir=in packet=192"},
        ListingCase{"NoEndpoint", Shaped([](DeviceDescriptor& d) {
                      d.configurations[0].interfaces[0].endpoints.clear();
                    }),
                    "001/007 046d:0040 no endpoint", "vendor=0x046D endpoint=none"},
        ListingCase{"NoInterface",
                    Shaped([](DeviceDescriptor& d) { d.configurations[0].interfaces.clear(); }),
                    "001/007 046d:0040 no interface", "vendor=0x046D interface=none"},
        ListingCase{"NoConfiguration",
                    Shaped([](DeviceDescriptor& d) { d.configurations.clear(); }, 0xABCD),
                    "001/007 abcd:0040 no configuration", "vendor=0xABCD config=none"}),
    [](const auto& info) { return info.param.name; });

using ListDevicesTest = testing_support::PlatformTest;

TEST_F(ListDevicesTest, ListsOnlyWhatOpensAndConfiguresNothing) {
  SimulatedDevice locked = WheelMouse("locked");
  // The device still plugs in; only opening it fails. It sits between two that open, so skipping
  // it must not end the listing.
  locked.open_fails = true;
  ASSERT_TRUE(bus.Plug(WheelMouse("mouse")));
  ASSERT_TRUE(bus.Plug(locked));
  ASSERT_TRUE(bus.Plug(WheelMouse("other", 0x1234)));

  std::vector<std::string> lines;
  for (const auto& device : platform::usb::ListDevices(bus)) {
    lines.push_back(platform::usb::FormatListing(device));
  }
  EXPECT_THAT(lines, ElementsAre("mouse 045e:0040 endpoint 0x81 interrupt in packet 4",
                                 "other 1234:0040 endpoint 0x81 interrupt in packet 4"));
  // Listing has to leave the devices as they were: no configuration is chosen and the recorder has
  // heard nothing.
  EXPECT_FALSE(bus.ActiveConfiguration("mouse").has_value());
  EXPECT_THAT(recorder.Lines(), ::testing::IsEmpty());
}

}  // namespace
