// What the add-on's roster would do with a device, in words: taken, or why not, by the roster's
// own rules (usbRoster/mouse_rules.h); and for a device that cannot be opened, why and the fix.
#pragma once

#include <string>

#include "recording/DeviceListing.h"

struct DeviceVerdict {
  bool opened = false;
  bool taken = false;  // a wheel mouse the roster takes
  std::string reason;  // "taken: ...", "not taken: ..." or "cannot be opened: ..."
  std::string fix;     // for a device that cannot be opened; empty otherwise
};

// The fix for a device on the USB bus the user may not open; a bus row may have a fix of its own
// (BusRow::permission_fix).
extern const char* const kPermissionFix;

// `permission_fix` is the fix given for a device the user may not open.
DeviceVerdict JudgeDevice(const platform::usb::SurveyedDevice& device,
                          const char* permission_fix = kPermissionFix);
