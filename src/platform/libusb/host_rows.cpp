// The machine's own USB bus through libusb, as the host offers it (--usb libusb).
#include <fmt/format.h>

#include "backend_table.h"
#include "platform/usb/libusb/LibusbBackend.h"

namespace {

// Checks at once whether libusb started, so a failure reaches the caller as text here instead of
// as a watch that finds nothing. The settings are not used.
std::unique_ptr<platform::usb::Backend> OpenLibusb(const LiveBusSettings&, std::string& error) {
  auto libusb = std::make_unique<platform::usb::LibusbBackend>();
  if (libusb->InitCheck() == B_OK) return libusb;
  error = fmt::format("cannot start libusb for the real USB bus: {}", libusb->InitError());
  return nullptr;
}

}  // namespace

// The row stores OpenLibusb as a function, so adding it does not start libusb; that waits until
// `open` is called.
void AddBackendRows_libusb(BackendTables& tables) {
  BusRow bus;
  bus.name = "libusb";
  bus.help = "the machine's own USB bus";
  bus.open = OpenLibusb;
  bus.live = true;
  bus.node_prefix = "/dev/bus/usb/";
  bus.reads = "the wheel mice on the USB bus (libusb), taken from the kernel's driver";
  bus.without_sink =
      "Until the virtual pointer can be made, nothing delivers the add-on's events: the mice "
      "taken from the kernel's driver do not move the pointer";
  tables.buses.push_back(std::move(bus));
}
