/*
 * Checks how a plug command becomes a simulated USB device. A default spec must give the same
 * endpoint as the platform's wheel mouse, edited fields must reach the descriptor and the failure
 * flags, and a removed part must be missing together with what it would contain. The removal cases
 * run from a table of edits and expected counts.
 */
#include "simulated_device.h"

#include <gtest/gtest.h>

namespace {

using platform::usb::SimulatedDevice;
using script::ConfigurationKind;
using script::DeviceSpec;
using script::PlugDevice;

TEST(SimulatedDeviceTest, DefaultsToTheWheelMouse) {
  const SimulatedDevice device = MakeSimulatedDevice(PlugDevice{"m1", {}});
  const SimulatedDevice mouse = platform::usb::WheelMouse("m1");
  EXPECT_EQ(device.name, "m1");
  EXPECT_EQ(device.descriptor.vendor_id, 0x045E);
  // Stops the test before the unchecked index below; the calls to at() throw by themselves.
  ASSERT_EQ(device.descriptor.configurations.size(), 1u);
  const auto& endpoint = device.descriptor.configurations[0].interfaces.at(0).endpoints.at(0);
  const auto& expected = mouse.descriptor.configurations[0].interfaces.at(0).endpoints.at(0);
  EXPECT_EQ(endpoint.address, expected.address);
  EXPECT_EQ(endpoint.attributes, expected.attributes);
  EXPECT_EQ(endpoint.max_packet_size, 4);
  EXPECT_FALSE(device.open_fails || device.configuration_refused || device.control_refused);
}

// Sets each field to something other than its default, so a field that is not carried over shows
// up.
TEST(SimulatedDeviceTest, EditsTheEndpointAndTheFlags) {
  DeviceSpec spec;
  spec.vendor = 0x1234;
  spec.bulk = true;
  spec.input = false;
  spec.packet_size = 8;
  spec.open_fails = true;
  spec.configuration = ConfigurationKind::kRefused;
  spec.control_fails = true;
  const SimulatedDevice device = MakeSimulatedDevice(PlugDevice{"k", spec});
  EXPECT_EQ(device.descriptor.vendor_id, 0x1234);
  const auto& endpoint = device.descriptor.configurations.at(0).interfaces.at(0).endpoints.at(0);
  EXPECT_TRUE(endpoint.IsBulk());
  EXPECT_FALSE(endpoint.IsInput());
  EXPECT_EQ(endpoint.max_packet_size, 8);
  EXPECT_TRUE(device.open_fails);
  EXPECT_TRUE(device.configuration_refused);
  EXPECT_TRUE(device.control_refused);
}

// An edit to the default spec and the counts it must leave: configurations, interfaces in the
// first configuration, endpoints in the first interface. Once a count is 0, those after it are 0
// too.
struct Removal {
  const char* name;
  void (*edit)(DeviceSpec&);
  size_t configurations, interfaces, endpoints;
};

void PrintTo(const Removal& removal, std::ostream* os) {
  *os << removal.name;
}

class SimulatedDeviceRemovalTest : public ::testing::TestWithParam<Removal> {};

TEST_P(SimulatedDeviceRemovalTest, LeavesOutWhatTheCommandSays) {
  DeviceSpec spec;
  GetParam().edit(spec);
  // The reference to a member keeps the temporary device alive to the end of the test.
  const auto& descriptor = MakeSimulatedDevice(PlugDevice{"d", spec}).descriptor;
  ASSERT_EQ(descriptor.configurations.size(), GetParam().configurations);
  // Without a configuration there is no element 0 to look into, so the remaining counts are not
  // compared. The same goes for the interfaces below.
  if (GetParam().configurations == 0) return;
  const auto& interfaces = descriptor.configurations[0].interfaces;
  ASSERT_EQ(interfaces.size(), GetParam().interfaces);
  if (GetParam().interfaces == 0) return;
  EXPECT_EQ(interfaces[0].endpoints.size(), GetParam().endpoints);
}

// Each edit cuts one level deeper than the one before, and the last changes nothing, which shows
// that the zeros come from the edits.
INSTANTIATE_TEST_SUITE_P(
    Options, SimulatedDeviceRemovalTest,
    ::testing::Values(
        Removal{"config_none", [](DeviceSpec& s) { s.configuration = ConfigurationKind::kNone; }, 0,
                0, 0},
        Removal{"interface_none", [](DeviceSpec& s) { s.has_interface = false; }, 1, 0, 0},
        Removal{"endpoint_none", [](DeviceSpec& s) { s.has_endpoint = false; }, 1, 1, 0},
        Removal{"nothing", [](DeviceSpec&) {}, 1, 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
