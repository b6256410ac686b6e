/*
 * Puts the roster's decision about a surveyed device into words. JudgeDevice goes through the
 * obstacles in order and stops at the first: a failed open, which CannotOpen explains along with a
 * fix, then a missing configuration, then whatever JudgeWheelMouse refuses. Only the open failures
 * carry a fix, and `taken` is set in a single place, when there is no refusal.
 */
#include "device_verdict.h"

#include <fmt/format.h>

#include "trace/trace_format.h"
#include "usbRoster/mouse_rules.h"

const char* const kPermissionFix =
    "install the udev rule 70-scrollwick.rules (the package puts it in /usr/lib/udev/rules.d; "
    "from the source tree: sudo cp packaging/70-scrollwick.rules /etc/udev/rules.d/), run "
    "sudo udevadm control --reload && sudo udevadm trigger, and use a session logged in at the "
    "seat; or run as root";

namespace {

// Builds the list for the vendor refusal, with commas and a final "or": three entries read "A
// 1111, B 2222 or C 3333".
std::string AcceptedVendors() {
  static constexpr const char* kNames[] = {"Microsoft", "Logitech", "Primax"};
  // This checks the number of names only. Their order must match kAcceptedVendors by hand, or a
  // name would be printed beside another vendor's ID.
  static_assert(std::size(kNames) == kAcceptedVendorCount);
  std::string list;
  for (size_t i = 0; i < kAcceptedVendorCount; ++i) {
    if (i > 0) list += i + 1 == kAcceptedVendorCount ? " or " : ", ";
    list += fmt::format("{} {:04x}", kNames[i], kAcceptedVendors[i]);
  }
  return list;
}

// Each branch sets both the reason and the fix; statuses without a case of their own are shown by
// name.
void CannotOpen(DeviceVerdict& verdict, status_t status, const char* permission_fix) {
  switch (status) {
    case B_PERMISSION_DENIED:
      verdict.reason = "cannot be opened: permission denied";
      verdict.fix = permission_fix;
      return;
    case B_BUSY:
      verdict.reason = "cannot be opened: another program holds it";
      verdict.fix = "end the program that holds it";
      return;
    case B_DEV_NOT_READY:
    case B_ENTRY_NOT_FOUND:
      verdict.reason = "cannot be opened: it is gone";
      verdict.fix = "plug it in again";
      return;
    default:
      verdict.reason = fmt::format("cannot be opened: {}", trace::StatusName(status));
      verdict.fix = "replug it, or look at the kernel's log (dmesg)";
  }
}

}  // namespace

DeviceVerdict JudgeDevice(const platform::usb::SurveyedDevice& device, const char* permission_fix) {
  DeviceVerdict verdict;
  verdict.opened = device.open_status == B_OK;
  if (!verdict.opened) {
    CannotOpen(verdict, device.open_status, permission_fix);
    return verdict;
  }
  const platform::usb::DeviceListing& listing = device.listing;
  // The roster makes configuration 0 active before it looks at anything else.
  if (!listing.has_configuration) {
    verdict.reason = "not taken: it has no configuration";
    return verdict;
  }
  // The rules take a pointer, so that a null can stand for a device without an endpoint; this
  // default value is then never passed.
  MouseEndpoint endpoint;
  if (listing.endpoint) {
    endpoint = {listing.endpoint->IsInterrupt(), listing.endpoint->IsInput(),
                listing.endpoint->max_packet_size};
  }
  switch (JudgeWheelMouse(listing.vendor_id, listing.endpoint ? &endpoint : nullptr)) {
    case MouseRefusal::kNone:
      verdict.taken = true;
      verdict.reason = "taken: a wheel mouse the add-on reads";
      break;
    case MouseRefusal::kNoEndpoint:
      // One refusal covers two situations, and the listing tells which: an interface without
      // endpoints, or no interface at all.
      verdict.reason = listing.has_interface
                           ? "not taken: interface 0 has no endpoint"
                           : "not taken: its first configuration has no interface";
      break;
    case MouseRefusal::kNotInterruptIn:
      verdict.reason = "not taken: endpoint 0 of interface 0 is not an interrupt IN endpoint";
      break;
    case MouseRefusal::kPacketSize:
      // Reading the endpoint here relies on JudgeWheelMouse giving this refusal only when it was
      // handed one.
      verdict.reason =
          fmt::format("not taken: its reports are {} bytes, not the {} of a wheel mouse",
                      listing.endpoint->max_packet_size, kWheelReportSize);
      break;
    case MouseRefusal::kVendor:
      verdict.reason =
          fmt::format("not taken: vendor {:04x} is not {}", listing.vendor_id, AcceptedVendors());
      break;
  }
  return verdict;
}
