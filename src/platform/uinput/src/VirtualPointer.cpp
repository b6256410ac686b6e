#include "platform/uinput/VirtualPointer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <fmt/format.h>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

namespace platform::uinput {

namespace {

// BUS_VIRTUAL says no hardware is behind it; the vendor number ("SW") is only ours on that bus.
constexpr uint16_t kVendor = 0x5357;
constexpr uint16_t kProduct = 0x0001;
constexpr uint16_t kVersion = 0x0001;

constexpr const char* kRuleFile = "packaging/71-scrollwick-uinput.rules";

static_assert(kFirstMouseButton == BTN_MOUSE && kLastMouseButton == BTN_JOYSTICK - 1);

// Frees the libevdev description on every way out of Create, success included: the uinput device
// does not depend on it once created.
struct EvdevDeleter {
  void operator()(libevdev* device) const { libevdev_free(device); }
};

}  // namespace

DeviceDescription DescribeVirtualPointer(const KeyboardLayout& layout) {
  DeviceDescription description{kVirtualPointerName, BUS_VIRTUAL, kVendor, kProduct, kVersion, {}};
  auto& codes = description.codes;
  for (const uint16_t axis :
       {REL_X, REL_Y, REL_HWHEEL, REL_WHEEL, REL_WHEEL_HI_RES, REL_HWHEEL_HI_RES}) {
    codes.emplace_back(EV_REL, axis);
  }
  // Every mouse button, not only the add-on's three: a grabbed mouse's further buttons are passed
  // through, and mice are plugged in long after the device was made.
  for (uint16_t button = kFirstMouseButton; button <= kLastMouseButton; ++button) {
    codes.emplace_back(EV_KEY, button);
  }
  for (const uint16_t key : {KEY_ENTER, KEY_SPACE, KEY_X, KEY_C, KEY_V}) {
    codes.emplace_back(EV_KEY, key);
  }
  codes.emplace_back(EV_KEY, layout.ControlKey());
  for (const uint16_t key : layout.Keys()) codes.emplace_back(EV_KEY, key);
  // Every key any layout may press, so that the desktop switching layouts needs no new device.
  for (uint16_t key = KEY_ESC; key <= KEY_MICMUTE; ++key) {
    if (IsTypingKey(key)) codes.emplace_back(EV_KEY, key);
  }
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  return description;
}

std::string NodeAccessMessage(const std::string& node, int error_number) {
  const std::string reason = std::strerror(error_number);
  switch (error_number) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return fmt::format(
          "cannot open {}: {}. The kernel's uinput module is not loaded: load it with "
          "'sudo modprobe uinput' (packaging/scrollwick-uinput.conf in /etc/modules-load.d/ "
          "loads it at every boot), then give your user access with {} (see docs/user-guide.md, "
          "\"Delivering events to the desktop\")",
          node, reason, kRuleFile);
    case EACCES:
    case EPERM:
    case EROFS:
      return fmt::format(
          "cannot open {}: {}. Creating the virtual pointer needs write access to it: install "
          "{} ('sudo cp {} /etc/udev/rules.d/ && sudo udevadm control --reload && sudo udevadm "
          "trigger --name-match=uinput'), then log in again at the seat, or run as root (see "
          "docs/user-guide.md, \"Delivering events to the desktop\")",
          node, reason, kRuleFile, kRuleFile);
    default:
      return fmt::format("cannot open {}: {}", node, reason);
  }
}

std::unique_ptr<VirtualDevice> VirtualDevice::Create(const DeviceDescription& description,
                                                     const std::string& node, std::string& error) {
  std::unique_ptr<libevdev, EvdevDeleter> evdev(libevdev_new());
  if (!evdev) {
    error = "cannot describe the virtual pointer: out of memory";
    return nullptr;
  }
  libevdev_set_name(evdev.get(), description.name.c_str());
  libevdev_set_id_bustype(evdev.get(), description.bus);
  libevdev_set_id_vendor(evdev.get(), description.vendor);
  libevdev_set_id_product(evdev.get(), description.product);
  libevdev_set_id_version(evdev.get(), description.version);
  for (const auto& [type, code] : description.codes) {
    // A null data pointer suits EV_REL and EV_KEY; an EV_ABS code would need its axis range here
    // and fail without it.
    if (libevdev_enable_event_code(evdev.get(), type, code, nullptr) != 0) {
      error = fmt::format("cannot describe the virtual pointer: event type {} code {}", type, code);
      return nullptr;
    }
  }

  const int fd = open(node.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    error = NodeAccessMessage(node, errno);
    return nullptr;
  }
  libevdev_uinput* device = nullptr;
  const int result = libevdev_uinput_create_from_device(evdev.get(), fd, &device);
  if (result != 0) {
    // libevdev leaves a descriptor it was given open on failure too. Its result is a negative
    // errno, so -22 is negated to 22 for strerror.
    close(fd);
    error = fmt::format("cannot create the virtual pointer through {}: {}", node,
                        std::strerror(-result));
    return nullptr;
  }
  return std::unique_ptr<VirtualDevice>(new VirtualDevice(fd, device));
}

VirtualDevice::~VirtualDevice() {
  // Given our own descriptor, libevdev destroys the device but leaves the closing to us.
  libevdev_uinput_destroy(device_);
  // Comes after the destroy, which still needs this descriptor for its ioctl.
  close(fd_);
}

}  // namespace platform::uinput
