/*
 * Lists the devices of one bus with a verdict on each. The bus name is looked up in the table, the
 * bus is opened live or simulated, and the survey's devices go one by one through JudgeDevice and
 * then to the text or JSON formatter. Entries go to `out`, while notes and errors are kept apart
 * from them so that the JSON stays parseable. An unknown bus or a failed open ends the run early;
 * past that point the status is success, even with nothing listed.
 */
#include "device_list.h"

#include <ostream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "backend_table.h"
#include "device_verdict.h"
#include "host_bus.h"
#include "notes.h"
#include "options.h"
#include "trace/trace_format.h"

namespace {

using platform::usb::SurveyedDevice;

// Joins only the parts that are present: an empty manufacturer with the product "Mouse" gives
// "Mouse", without a leading space.
std::string Names(const platform::usb::DeviceListing& device) {
  std::string names = device.manufacturer;
  if (!device.product.empty()) names += (names.empty() ? "" : " ") + device.product;
  return names.empty() ? "(no name)" : names;
}

std::string TextEntry(const SurveyedDevice& device, const DeviceVerdict& verdict) {
  std::string entry =
      fmt::format("{} {:04x}:{:04x} {}\n", device.listing.name, device.listing.vendor_id,
                  device.listing.product_id, Names(device.listing));
  if (verdict.opened) {
    entry += fmt::format("    {}\n", platform::usb::FormatEndpoint(device.listing));
  }
  entry += fmt::format("    {}\n", verdict.reason);
  if (!verdict.fix.empty()) entry += fmt::format("    fix: {}\n", verdict.fix);
  return entry;
}

// An empty string becomes a bare JSON null, so a reader can tell a missing text from a real one.
std::string Optional(const std::string& text) {
  return text.empty() ? "null" : trace::JsonString(text);
}

std::string JsonEntry(const SurveyedDevice& device, const DeviceVerdict& verdict) {
  const platform::usb::DeviceListing& listing = device.listing;
  std::string endpoint = "null";
  if (verdict.opened && listing.endpoint) {
    // Doubled braces are fmt's escape for literal ones. The object is built here as finished JSON,
    // so it goes into the entry below without quoting, just as the bare null does.
    endpoint = fmt::format(R"({{"address":{},"interrupt":{},"in":{},"packet":{}}})",
                           listing.endpoint->address, listing.endpoint->IsInterrupt(),
                           listing.endpoint->IsInput(), listing.endpoint->max_packet_size);
  }
  return fmt::format(
      R"({{"device":{},"vendor_id":"{:04x}","product_id":"{:04x}","manufacturer":{},)"
      R"("product":{},"opened":{},"endpoint":{},"taken":{},"reason":{},"fix":{}}})",
      trace::JsonString(listing.name), listing.vendor_id, listing.product_id,
      Optional(listing.manufacturer), Optional(listing.product), verdict.opened, endpoint,
      verdict.taken, trace::JsonString(verdict.reason), Optional(verdict.fix));
}

}  // namespace

int ListUsbDevices(const std::string& usb, std::ostream& out, std::ostream& err,
                   TraceFormatKind format) {
  std::string error;
  const BusRow* row = FindBus(usb, error);
  if (row == nullptr) {
    err << "input_server: " << error << '\n';
    return kExitUsage;
  }
  // OpenLive gets this variable too, and its value is what is returned when no bus comes back.
  int exit_code = kExitSuccess;
  // No script runs, so the simulated bus has nothing plugged in: its listing is empty.
  // Opening happens on this thread, so the complaints come in order with nothing else.
  const LiveBusSettings live{usb, std::nullopt, false,
                             [](const std::string& why) { notes::Note(why); }};
  std::unique_ptr<HostBus> bus =
      row->live ? HostBus::OpenLive(live, error, exit_code) : HostBus::OpenSimulated();
  if (!bus) {
    err << "input_server: " << error << '\n';
    return exit_code;
  }
  const std::vector<SurveyedDevice> devices = platform::usb::SurveyDevices(bus->Backend());
  int taken = 0;
  int refused_access = 0;
  for (const SurveyedDevice& device : devices) {
    const DeviceVerdict verdict = JudgeDevice(device, row->permission_fix);
    taken += verdict.taken ? 1 : 0;
    // Counted from the open status, not the verdict's words, so the closing note does not depend
    // on how a refusal is phrased.
    refused_access += device.open_status == B_PERMISSION_DENIED ? 1 : 0;
    out << (format == TraceFormatKind::kJson ? JsonEntry(device, verdict) + "\n"
                                             : TextEntry(device, verdict));
  }
  out.flush();
  // An empty list and a list without a usable mouse get different notes; one taken device is
  // enough for no note at all.
  if (devices.empty()) {
    notes::Note(row->live ? fmt::format("no {} (see docs/user-guide.md, \"Real mice\", for access)",
                                        row->device_word)
                          : std::string("no USB device on the simulated bus"));
  } else if (taken == 0) {
    notes::Note(fmt::format(
        "no wheel mouse that the add-on would take{}",
        refused_access == 0 ? std::string()
                            : fmt::format("; {} device{} cannot be opened for want of permission",
                                          refused_access, refused_access == 1 ? "" : "s")));
  }
  return kExitSuccess;
}
