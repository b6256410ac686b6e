#include "device_list.h"

#include <ostream>
#include <string>
#include <vector>

#include "host_bus.h"
#include "recording/DeviceListing.h"

int ListUsbDevices(UsbBackendKind usb, std::ostream& out, std::ostream& err) {
  std::string error;
  int exit_code = kExitSuccess;
  // No script runs, so the simulated bus has nothing plugged in: its listing is empty.
  // Opening happens on this thread, so the complaints come in order with nothing else.
  const LiveBusSettings live{usb, std::nullopt, false, [&err](const std::string& why) {
                               err << "input_server: " << why << '\n';
                             }};
  std::unique_ptr<HostBus> bus =
      IsLive(usb) ? HostBus::OpenLive(live, error, exit_code) : HostBus::OpenSimulated();
  if (!bus) {
    err << "input_server: " << error << '\n';
    return exit_code;
  }
  const std::vector<platform::usb::DeviceListing> devices =
      platform::usb::ListDevices(bus->Backend());
  for (const platform::usb::DeviceListing& device : devices) {
    out << platform::usb::FormatListing(device) << '\n';
  }
  out.flush();
  if (devices.empty()) {
    const char* what = usb == UsbBackendKind::kEvdev ? "mouse" : "USB device";
    err << "input_server: no " << what << " that can be opened"
        << (IsLive(usb) ? " (see README.md, \"Real mice\", for access)" : " on the simulated bus")
        << '\n';
  }
  return kExitSuccess;
}
