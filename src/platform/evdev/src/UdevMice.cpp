/*
 * Picks the mouse event nodes out of udev's input devices and describes each as an EvdevNode.
 * PresentMice lists those there now, while the monitor passes single arrivals to MouseNode, so
 * both go through the same test. A removal needs only EventNodeName, which also builds the name
 * MouseNode stores.
 */
#include "UdevMice.h"

#include <libudev.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform::usb {
namespace {

constexpr const char* kSubsystem = "input";
constexpr const char* kEventPrefix = "event";

struct EnumerateDeleter {
  void operator()(udev_enumerate* enumerate) const { udev_enumerate_unref(enumerate); }
};
struct DeviceDeleter {
  void operator()(udev_device* device) const { udev_device_unref(device); }
};

// The attribute is hexadecimal text, so "00ff" gives 255; a missing device or attribute gives 0.
uint16 HexAttribute(udev_device* device, const char* name) {
  const char* text = device != nullptr ? udev_device_get_sysattr_value(device, name) : nullptr;
  if (text == nullptr) return 0;
  return static_cast<uint16>(std::strtoul(text, nullptr, 16));
}

}  // namespace

// "event7" becomes "input/event7"; a sysname that starts otherwise, such as "mouse0", gives
// nothing.
std::optional<std::string> EventNodeName(udev_device* device) {
  const char* sysname = udev_device_get_sysname(device);
  if (sysname == nullptr || std::strncmp(sysname, kEventPrefix, std::strlen(kEventPrefix)) != 0)
    return std::nullopt;
  return std::string(kSubsystem) + "/" + sysname;
}

std::optional<EvdevNode> MouseNode(udev_device* device) {
  std::optional<std::string> name = EventNodeName(device);
  const char* path = udev_device_get_devnode(device);
  const char* mouse = udev_device_get_property_value(device, "ID_INPUT_MOUSE");
  if (!name || path == nullptr || mouse == nullptr || std::strcmp(mouse, "1") != 0)
    return std::nullopt;
  EvdevNode node;
  node.name = std::move(*name);
  node.path = path;
  // The kernel's id of the device and its name sit on the input device the node belongs to.
  udev_device* input = udev_device_get_parent_with_subsystem_devtype(device, kSubsystem, nullptr);
  // libudev hands out the parent without a reference of its own: it lives as long as `device` and
  // must not be unreferenced here.
  const char* label = input != nullptr ? udev_device_get_sysattr_value(input, "name") : nullptr;
  node.label = label != nullptr ? label : "unnamed input device";
  while (!node.label.empty() && node.label.back() == '\n') node.label.pop_back();
  node.vendor_id = HexAttribute(input, "id/vendor");
  node.product_id = HexAttribute(input, "id/product");
  // Being a keyboard as well does not rule the node out here; EvdevDevice checks the flag before a
  // grab and then refuses it.
  const char* keyboard = udev_device_get_property_value(device, "ID_INPUT_KEYBOARD");
  node.keyboard = keyboard != nullptr && std::strcmp(keyboard, "1") == 0;
  return node;
}

std::vector<EvdevNode> PresentMice(udev* context) {
  std::vector<EvdevNode> mice;
  std::unique_ptr<udev_enumerate, EnumerateDeleter> enumerate(udev_enumerate_new(context));
  if (!enumerate) return mice;
  udev_enumerate_add_match_subsystem(enumerate.get(), kSubsystem);
  udev_enumerate_add_match_property(enumerate.get(), "ID_INPUT_MOUSE", "1");
  udev_enumerate_scan_devices(enumerate.get());
  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
    std::unique_ptr<udev_device, DeviceDeleter> device(
        udev_device_new_from_syspath(context, udev_list_entry_get_name(entry)));
    // A device can go between the scan and this lookup; it is passed over.
    if (!device) continue;
    // The match can also return input devices that are not event nodes, and MouseNode turns those
    // away.
    if (std::optional<EvdevNode> node = MouseNode(device.get())) mice.push_back(std::move(*node));
  }
  return mice;
}

}  // namespace platform::usb
