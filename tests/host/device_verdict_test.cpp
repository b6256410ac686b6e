// What the listing says of each device: the roster's rules in the order the roster applies them,
// and for a device that cannot be opened, the reason and the fix.
#include "device_verdict.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using platform::usb::EndpointDescriptor;
using platform::usb::SurveyedDevice;

// The endpoint of a wheel mouse: address 0x81 has the IN bit (0x80) set, attributes 0x03 mean
// interrupt, and 4 is the report size. The refused endpoints below each differ from it in one
// value.
constexpr EndpointDescriptor kWheelEndpoint{0x81, 0x03, 4};

// Builds a survey entry whose defaults describe a device that opens and has a complete descriptor
// tree, so a case names only what it changes.
SurveyedDevice Device(uint16 vendor, std::optional<EndpointDescriptor> endpoint,
                      status_t open_status = B_OK, bool configuration = true,
                      bool interface = true) {
  SurveyedDevice device;
  device.listing.name = "001/002";
  device.listing.vendor_id = vendor;
  device.listing.has_configuration = configuration;
  // Each level needs the one above it: without a configuration there is no interface, and without
  // an interface no endpoint, whatever the caller passed. A case therefore cannot describe a
  // device that contradicts itself.
  device.listing.has_interface = configuration && interface;
  device.listing.endpoint = device.listing.has_interface ? endpoint : std::nullopt;
  device.open_status = open_status;
  return device;
}

// The reason is compared word for word, but the fix only by a part of it, so its wording can
// change around the words that matter.
struct VerdictCase {
  const char* name;
  SurveyedDevice device;
  bool taken;
  std::string reason;
  std::string fix;  // words the fix must hold; empty: no fix
};

class DeviceVerdictTest : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(DeviceVerdictTest, SaysWhatTheRosterWouldDoAndWhy) {
  const DeviceVerdict verdict = JudgeDevice(GetParam().device);
  EXPECT_EQ(verdict.taken, GetParam().taken);
  // Opened follows the open status alone. A device without a configuration opens and is still not
  // taken.
  EXPECT_EQ(verdict.opened, GetParam().device.open_status == B_OK);
  EXPECT_EQ(verdict.reason, GetParam().reason);
  // The empty case needs an exact comparison, because every string contains the empty one and
  // HasSubstr would accept any text.
  if (GetParam().fix.empty()) {
    EXPECT_EQ(verdict.fix, "");
  } else {
    EXPECT_THAT(verdict.fix, ::testing::HasSubstr(GetParam().fix));
  }
}

// The refusals mostly break one rule each, so the reason shows which check spoke. Bulk (attributes
// 0x02) and Out (address 0x01, without the IN bit) share one reason, as a single rule covers type
// and direction. The last case breaks two, size and vendor, and so fixes their order. Only the
// three open failures expect a fix; a device refused for its descriptors or its vendor must come
// with none.
INSTANTIATE_TEST_SUITE_P(
    Devices, DeviceVerdictTest,
    ::testing::Values(
        VerdictCase{"Microsoft", Device(0x045E, kWheelEndpoint), true,
                    "taken: a wheel mouse the add-on reads", ""},
        VerdictCase{"Logitech", Device(0x046D, kWheelEndpoint), true,
                    "taken: a wheel mouse the add-on reads", ""},
        VerdictCase{"Primax", Device(0x0461, kWheelEndpoint), true,
                    "taken: a wheel mouse the add-on reads", ""},
        VerdictCase{"OtherVendor", Device(0x1D6B, kWheelEndpoint), false,
                    "not taken: vendor 1d6b is not Microsoft 045e, Logitech 046d or Primax 0461",
                    ""},
        VerdictCase{"PermissionDenied", Device(0x045E, kWheelEndpoint, B_PERMISSION_DENIED), false,
                    "cannot be opened: permission denied", "70-scrollwick.rules"},
        VerdictCase{"Busy", Device(0x045E, kWheelEndpoint, B_BUSY), false,
                    "cannot be opened: another program holds it", "end the program"},
        VerdictCase{"IoError", Device(0x045E, kWheelEndpoint, B_IO_ERROR), false,
                    "cannot be opened: B_IO_ERROR", "replug"},
        VerdictCase{"NoConfiguration", Device(0x045E, kWheelEndpoint, B_OK, false), false,
                    "not taken: it has no configuration", ""},
        VerdictCase{"NoInterface", Device(0x045E, kWheelEndpoint, B_OK, true, false), false,
                    "not taken: its first configuration has no interface", ""},
        VerdictCase{"NoEndpoint", Device(0x045E, std::nullopt), false,
                    "not taken: interface 0 has no endpoint", ""},
        VerdictCase{"Bulk", Device(0x045E, EndpointDescriptor{0x81, 0x02, 4}), false,
                    "not taken: endpoint 0 of interface 0 is not an interrupt IN endpoint", ""},
        VerdictCase{"Out", Device(0x045E, EndpointDescriptor{0x01, 0x03, 4}), false,
                    "not taken: endpoint 0 of interface 0 is not an interrupt IN endpoint", ""},
        VerdictCase{"EightBytes", Device(0x045E, EndpointDescriptor{0x81, 0x03, 8}), false,
                    "not taken: its reports are 8 bytes, not the 4 of a wheel mouse", ""},
        // The vendor is looked at last, as the roster does: a keyboard of another vendor is
        // refused for its endpoint.
        VerdictCase{"OtherVendorsKeyboard", Device(0x04D9, EndpointDescriptor{0x81, 0x03, 8}),
                    false, "not taken: its reports are 8 bytes, not the 4 of a wheel mouse", ""}),
    [](const auto& info) { return info.param.name; });

}  // namespace
