#include "live_notes.h"

#include <fmt/format.h>

#include "device_verdict.h"
#include "file_text.h"
#include "host_session.h"
#include "live_boot.h"
#include "notes.h"
#include "recording/DeviceListing.h"
#include "settings_check.h"
#include "usbRoster/mouse_rules.h"

namespace live_notes {

namespace {

const char* MiceRead(const SessionChoices& choices) {
  switch (choices.usb) {
    case UsbBackendKind::kEvdev:
      return choices.grab ? "the mice of the kernel's input devices (evdev), taken from the desktop"
                          : "the mice of the kernel's input devices (evdev), only watched: the "
                            "desktop keeps them";
    case UsbBackendKind::kLibusb:
      return "the wheel mice on the USB bus (libusb), taken from the kernel's driver";
    case UsbBackendKind::kSimulated:
      break;
  }
  return "the simulated bus";
}

const char* EventsGo(DeliveryKind deliver) {
  switch (deliver) {
    case DeliveryKind::kUinput:
      return "their events delivered through the virtual pointer (uinput)";
    case DeliveryKind::kWayland:
      return "their events delivered to the Wayland compositor through its virtual pointer and "
             "keyboard";
    case DeliveryKind::kX11:
      return "their events delivered into the X session through XTest";
    case DeliveryKind::kTrace:
    case DeliveryKind::kAuto:
      break;
  }
  return "their events only traced";
}

const char* ActionsReach(DesktopKind desktop) {
  return desktop == DesktopKind::kX11 ? "the actions reach the X session"
                                      : "the actions reach the simulated desktop";
}

}  // namespace

void NoteAutoChoices(bool desktop_auto, const std::vector<std::string>& desktops_passed_over,
                     bool deliver_auto, const std::vector<std::string>& sinks_passed_over,
                     const SessionChoices& choices, bool traced) {
  if (desktop_auto) {
    for (const std::string& why : desktops_passed_over) {
      notes::Detail(fmt::format("desktop {}", why));
    }
    if (choices.desktop == DesktopKind::kSimulated) {
      notes::Note(traced ? "no desktop to act on (-v says why): the workspace, minimise and "
                           "browser buttons only show in the trace"
                         : "no desktop to act on (-v says why): the workspace, minimise and "
                           "browser buttons do nothing");
    }
  }
  if (!deliver_auto) return;
  for (const std::string& why : sinks_passed_over) notes::Detail(fmt::format("sink {}", why));
  // The first candidate is the virtual pointer, whose failure says how to make it work.
  if (choices.deliver != DeliveryKind::kTrace || sinks_passed_over.empty()) return;
  const std::string& uinput = sinks_passed_over.front();
  const std::string why = uinput.substr(uinput.find(": ") + 2);
  if (choices.usb == UsbBackendKind::kLibusb) {
    notes::Note(fmt::format(
        "{}. Until the virtual pointer can be made, nothing delivers the add-on's events: the "
        "mice taken from the kernel's driver do not move the pointer",
        why));
  } else if (choices.usb == UsbBackendKind::kEvdev) {
    notes::Note(fmt::format(
        "{}. Until the virtual pointer can be made, the mice are only watched: the desktop keeps "
        "them, and each button's action comes on top of what the desktop makes of the click",
        why));
  }
}

std::string DescribeChoices(const SessionChoices& choices) {
  return fmt::format("live mode: {}, {}; {}", MiceRead(choices), EventsGo(choices.deliver),
                     ActionsReach(choices.desktop));
}

void NoteChoices(const SessionChoices& choices) {
  notes::Note(DescribeChoices(choices));
}

void NoteDevices(platform::usb::Backend& bus, const char* permission_fix) {
  NoteDevices(platform::usb::SurveyDevices(bus), permission_fix);
}

void NoteDevices(const std::vector<platform::usb::SurveyedDevice>& devices,
                 const char* permission_fix) {
  int mice = 0;
  for (const platform::usb::SurveyedDevice& device : devices) {
    const platform::usb::DeviceListing& listing = device.listing;
    const DeviceVerdict verdict = JudgeDevice(device, permission_fix);
    const std::string named =
        fmt::format("{} ({:04x}:{:04x})", listing.name, listing.vendor_id, listing.product_id);
    if (verdict.taken) {
      ++mice;
      notes::Detail(fmt::format("{}: {}", named, verdict.reason));
    } else if (device.open_status == B_PERMISSION_DENIED && IsAcceptedVendor(listing.vendor_id)) {
      // Only the vendors the add-on reads matter: other devices are not the user's to open.
      notes::Note(fmt::format("{} may be a wheel mouse, but {}; fix: {}", named, verdict.reason,
                              verdict.fix));
    } else {
      notes::Detail(fmt::format("{}: {}", named, verdict.reason));
    }
  }
  if (mice == 0) {
    notes::Note(
        "no wheel mouse found; waiting for one to be plugged in (input_server devices says what "
        "each device is)");
  }
}

void NoteSettings(const std::string& boot, bool reread) {
  const std::string path = SettingsFileIn(boot).string();
  std::string content;
  std::string error;
  // Read as the add-on reads it, inside the boot directory, and never so as to hold up a run.
  switch (ReadBootSettingsFile(boot, kSettingsBootPath, content, error)) {
    case SettingsRead::kRead:
      break;
    case SettingsRead::kNoFile:
      notes::Note(fmt::format("{}no settings file {} ({}): every button does nothing",
                              reread ? "settings re-read: " : "", path, error));
      return;
    case SettingsRead::kNotRegular:
    case SettingsRead::kTooLarge:
      notes::Note(fmt::format("{}settings file {} not checked: {}",
                              reread ? "settings re-read: " : "", path, error));
      return;
  }
  const size_t warnings = settings_check::Check(content).warnings.size();
  const std::string counted = warnings == 0
                                  ? std::string()
                                  : fmt::format(" ({} warning{}; input_server check {} shows them)",
                                                warnings, warnings == 1 ? "" : "s", path);
  if (reread) {
    notes::Note(fmt::format("settings re-read from {}{}", path, counted));
  } else if (warnings > 0) {
    notes::Note(fmt::format("settings from {}{}", path, counted));
  } else {
    notes::Detail(fmt::format("settings from {}", path));
  }
}

}  // namespace live_notes
