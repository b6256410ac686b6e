// What live mode tells the user on standard error: which mice it found and which it may not open
// (with the fix), whether the settings file has traps, and when it is read again.
#pragma once

#include <string>
#include <vector>

#include "device_verdict.h"
#include "platform/usb/Backend.h"
#include "recording/DeviceListing.h"

namespace live_notes {

// Before the device starts: looks at every device of `bus` (nothing is configured) and notes a
// wheel mouse that cannot be opened for want of permission, or that no wheel mouse is there.
// `permission_fix` is the bus's (device_verdict.h).
void NoteDevices(platform::usb::Backend& bus, const char* permission_fix = kPermissionFix);
// The same, for devices already looked at.
void NoteDevices(const std::vector<platform::usb::SurveyedDevice>& devices,
                 const char* permission_fix = kPermissionFix);

// The settings file in `boot`: a note when it is missing or has warnings. `reread` says it is
// read again (SIGHUP) rather than at load.
void NoteSettings(const std::string& boot, bool reread);

}  // namespace live_notes
