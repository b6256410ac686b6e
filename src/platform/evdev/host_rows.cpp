// Every mouse of the kernel's input devices, as the host offers them (--usb evdev): only watched,
// or taken from the desktop when the session delivers their events itself.
#include <fmt/format.h>

#include "backend_table.h"
#include "platform/usb/evdev/EvdevBackend.h"

namespace {

constexpr const char* kInputPermissionFix =
    "give the user the mice's event nodes with packaging/71-scrollwick-input.rules (see "
    "docs/user-guide.md, \"Real mice\"), or add the user to the input group";

std::unique_ptr<platform::usb::Backend> OpenEvdev(const LiveBusSettings& settings,
                                                  std::string& error) {
  platform::usb::EvdevOptions options{settings.grab, settings.complain, {}};
  // A grabbed mouse's further buttons and tilt wheel reach the desktop only through the sink: the
  // one in effect when they come (none in a run that only traces).
  if (settings.grab) {
    options.pass_through = [](std::span<const platform::InputEvent> frame) {
      if (platform::EventSink* sink = platform::CurrentEventSink()) sink->PassThrough(frame);
    };
  }
  auto evdev = std::make_unique<platform::usb::EvdevBackend>(std::move(options));
  if (evdev->InitCheck() == B_OK) return evdev;
  error = fmt::format("cannot watch the input devices: {}", evdev->InitError());
  return nullptr;
}

}  // namespace

void AddBackendRows_evdev(BackendTables& tables) {
  BusRow bus;
  bus.name = "evdev";
  bus.help = "every mouse of the kernel's input devices";
  bus.open = OpenEvdev;
  bus.live = true;
  bus.grabs_when_delivering = true;
  bus.device_word = "mouse";
  bus.permission_fix = kInputPermissionFix;
  bus.reads = "the mice of the kernel's input devices (evdev), taken from the desktop";
  bus.reads_watched =
      "the mice of the kernel's input devices (evdev), only watched: the desktop keeps them";
  bus.without_sink =
      "Until the virtual pointer can be made, the mice are only watched: the desktop keeps them, "
      "and each button's action comes on top of what the desktop makes of the click";
  tables.buses.push_back(std::move(bus));
}
