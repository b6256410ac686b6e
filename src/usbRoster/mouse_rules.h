// Which USB devices the roster takes for wheel mice, as plain rules over what a device describes,
// so that a device listing can say what the roster would do without a roster.
//
// The roster first opens the device and makes its first configuration active; then it looks at
// endpoint 0 of interface 0 of that configuration and at the vendor, in this order.
#pragma once

#include <cstddef>
#include <iterator>

#include "platform/SupportDefs.h"

enum class MouseRefusal {
  kNone,            // a wheel mouse: the roster takes it
  kNoEndpoint,      // configuration 0 has no interface 0, or it has no endpoint
  kNotInterruptIn,  // endpoint 0 is not an interrupt IN endpoint
  kPacketSize,      // its packets are not the 4 bytes of a wheel report
  kVendor,          // not one of the accepted vendors
};

struct MouseEndpoint {
  bool interrupt = false;
  bool input = false;
  uint16 max_packet_size = 0;
};

inline constexpr uint16 kWheelReportSize = 4;
inline constexpr uint16 kAcceptedVendors[] = {0x045E, 0x046D, 0x0461};
inline constexpr size_t kAcceptedVendorCount = std::size(kAcceptedVendors);

bool IsAcceptedVendor(uint16 vendor_id);

// `endpoint` is null when there is none.
MouseRefusal JudgeWheelMouse(uint16 vendor_id, const MouseEndpoint* endpoint);
