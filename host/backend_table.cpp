#include "backend_table.h"

#include <cstdlib>

#include <fmt/format.h>

#include "uinput_session.h"
#include "wayland_session.h"

#ifdef SCROLLWICK_HAVE_LIBUSB
#include "platform/usb/libusb/LibusbBackend.h"
#endif
#ifdef SCROLLWICK_HAVE_EVDEV
#include "platform/usb/evdev/EvdevBackend.h"
#endif

namespace {

std::optional<std::string> NoDisplay() {
  const char* display = std::getenv("DISPLAY");
  if (display != nullptr && *display != '\0') return std::nullopt;
  return "$DISPLAY is not set";
}

// The kernel's input devices; their mice taken from the desktop when the session delivers.
std::unique_ptr<platform::usb::Backend> OpenEvdev(const LiveBusSettings& settings,
                                                  std::string& error) {
#ifdef SCROLLWICK_HAVE_EVDEV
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
#else
  (void)settings;
  error = "this input_server was built without libudev and libevdev: --usb evdev is not there";
#endif
  return nullptr;
}

std::unique_ptr<platform::usb::Backend> OpenLibusb(const LiveBusSettings&, std::string& error) {
#ifdef SCROLLWICK_HAVE_LIBUSB
  auto libusb = std::make_unique<platform::usb::LibusbBackend>();
  if (libusb->InitCheck() == B_OK) return libusb;
  error = fmt::format("cannot start libusb for the real USB bus: {}", libusb->InitError());
#else
  error = "this input_server was built without libusb: --usb libusb is not there";
#endif
  return nullptr;
}

std::optional<std::string> NoWaylandDisplay() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (display != nullptr && *display != '\0') return std::nullopt;
  return "$WAYLAND_DISPLAY is not set";
}

}  // namespace

const std::vector<DesktopRow>& DesktopRows() {
  static const std::vector<DesktopRow> rows = {
      {DesktopKind::kSimulated, "sim", "the simulated one", nullptr, {}, {}},
      {DesktopKind::kX11, "x11", "the X session on $DISPLAY",
       "when $DISPLAY has an EWMH window manager", NoDisplay,
       [](const OpenContext& context, std::string& why) {
         return OpenX11Desktop(context.x11, why);
       }},
  };
  return rows;
}

const std::vector<SinkRow>& SinkRows() {
  // `auto` tries them in this order: the virtual pointer reaches every desktop.
  static const std::vector<SinkRow> rows = {
      {DeliveryKind::kTrace, "trace", "the trace only", nullptr, {}, {}},
      {DeliveryKind::kUinput,
       "uinput",
       "also to the desktop through the virtual pointer \"scrollwick virtual pointer\"",
       "when /dev/uinput can be used",
       {},
       [](const OpenContext& context, std::string& why) {
         return OpenUinputSink(context.uinput_node, context.focus_is_terminal, why);
       }},
      // Before XTest: a Wayland session often has $DISPLAY too, for XWayland, whose XTest reaches
      // X clients alone.
      {DeliveryKind::kWayland, "wayland",
       "also to the Wayland compositor through its virtual pointer and keyboard",
       "when $WAYLAND_DISPLAY has a compositor with virtual input", NoWaylandDisplay,
       [](const OpenContext& context, std::string& why) {
         return OpenWaylandSink(context.focus_is_terminal, why);
       }},
      {DeliveryKind::kX11, "x11", "also into the X session on $DISPLAY through XTest",
       "when $DISPLAY has an X server", NoDisplay,
       [](const OpenContext& context, std::string& why) { return OpenX11Sink(context.x11, why); }},
  };
  return rows;
}

const std::vector<BusRow>& BusRows() {
  static const std::vector<BusRow> rows = {
      {UsbBackendKind::kSimulated, "sim", "the simulated bus scripts drive", nullptr, {}, {}},
      {UsbBackendKind::kLibusb, "libusb", "the machine's own USB bus", nullptr, {}, OpenLibusb},
      {UsbBackendKind::kEvdev,
       "evdev",
       "every mouse of the kernel's input devices",
       nullptr,
       {},
       OpenEvdev},
  };
  return rows;
}
