// What udev knows of the mice among the kernel's input devices, read without opening them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/usb/evdev/EvdevDevice.h"

struct udev;
struct udev_device;

namespace platform::usb {

// The event node of a mouse (udev's ID_INPUT_MOUSE), or nothing for any other device.
std::optional<EvdevNode> MouseNode(udev_device* device);
// The name an input device's event node has in traces ("input/event5"), or nothing for a device
// that is not an event node. Also for a device that is being removed.
std::optional<std::string> EventNodeName(udev_device* device);
// Every mouse present now.
std::vector<EvdevNode> PresentMice(udev* context);

}  // namespace platform::usb
