/*
 * Checks a USB mouse's endpoint and then its vendor against fixed rules, returning the first
 * reason for refusal or kNone.
 */
#include "usbRoster/mouse_rules.h"

#include <algorithm>

bool IsAcceptedVendor(uint16 vendor_id) {
  return std::find(std::begin(kAcceptedVendors), std::end(kAcceptedVendors), vendor_id) !=
         std::end(kAcceptedVendors);
}

MouseRefusal JudgeWheelMouse(uint16 vendor_id, const MouseEndpoint* endpoint) {
  // Must come first, as the next checks read through the pointer.
  if (endpoint == nullptr) return MouseRefusal::kNoEndpoint;
  if (!endpoint->interrupt || !endpoint->input) return MouseRefusal::kNotInterruptIn;
  if (endpoint->max_packet_size != kWheelReportSize) return MouseRefusal::kPacketSize;
  if (!IsAcceptedVendor(vendor_id)) return MouseRefusal::kVendor;
  return MouseRefusal::kNone;
}
