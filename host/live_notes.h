// What live mode tells the user on standard error: which mice it found and which it may not open
// (with the fix), whether the settings file has traps, and when it is read again.
#pragma once

#include <string>
#include <vector>

#include "device_verdict.h"
#include "platform/usb/Backend.h"
#include "recording/DeviceListing.h"

struct SessionChoices;

namespace live_notes {

// What `auto` left out and what that means for the user: a note when the desktop is the simulated
// one (the workspace, minimise and browser buttons then act on nothing) or nothing delivers the
// events (the mice are then only watched), naming the fix; each candidate passed over, and why,
// as a detail.
// `traced` says whether a trace is written, where the simulated desktop's effects still show.
void NoteAutoChoices(bool desktop_auto, const std::vector<std::string>& desktops_passed_over,
                     bool deliver_auto, const std::vector<std::string>& sinks_passed_over,
                     const SessionChoices& choices, bool traced = true);

// Live mode's choices in one sentence: where the mice are read, whether they are taken from the
// desktop, where their events go and which desktop the actions reach.
std::string DescribeChoices(const SessionChoices& choices);
// That sentence, as a note.
void NoteChoices(const SessionChoices& choices);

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
