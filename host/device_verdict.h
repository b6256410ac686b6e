// What the add-on's roster would do with a device, in words: taken, or why not, by the roster's
// own rules (usbRoster/mouse_rules.h); and for a device that cannot be opened, why and the fix.
#pragma once

#include <string>

#include "options.h"
#include "recording/DeviceListing.h"

struct DeviceVerdict {
  bool opened = false;
  bool taken = false;  // a wheel mouse the roster takes
  std::string reason;  // "taken: ...", "not taken: ..." or "cannot be opened: ..."
  std::string fix;     // for a device that cannot be opened; empty otherwise
};

// The fix for a device the user may not open: on the USB bus (libusb), and among the kernel's
// input devices (evdev).
extern const char* const kPermissionFix;
extern const char* const kInputPermissionFix;
// The one of the two for `usb`.
const char* PermissionFixFor(UsbBackendKind usb);

// `permission_fix` is the fix given for a device the user may not open.
DeviceVerdict JudgeDevice(const platform::usb::SurveyedDevice& device,
                          const char* permission_fix = kPermissionFix);
