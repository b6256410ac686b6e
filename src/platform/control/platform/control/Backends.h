// Installing what the platform's calls reach: the USB bus, the desktop and the event sink.
//
// A host (or a test) installs each before the add-on runs and keeps it alive while it is in
// effect; installing null takes it out again. Each is read by the platform's calls from any
// thread, so installing one while the add-on runs is safe, but calls under way may still finish
// on the one before: install and remove only while the add-on is idle (before load, after unload).
#pragma once

namespace platform {
class EventSink;
}
namespace platform::desktop {
class DesktopBackend;
class ProgramsBackend;
class WindowManagerBackend;
}  // namespace platform::desktop
namespace platform::usb {
class Backend;
}

namespace platform::usb {

// The bus USBRoster::Start watches; null: an empty bus, where no device ever arrives.
void SetBackend(Backend* backend);

}  // namespace platform::usb

namespace platform::desktop {

// What be_roster's queries, BMessenger, the workspace and window calls reach; null: none, and
// each fails (CurrentWindowManager in platform/desktop/WindowManagerBackend.h says how).
void SetWindowManagerBackend(WindowManagerBackend* backend);

// What RunShellCommand and BRoster::Launch reach; null: none, and both fail with nothing run
// (CurrentPrograms in platform/desktop/ProgramsBackend.h).
void SetProgramsBackend(ProgramsBackend* backend);

// Both halves at once, from a desktop that runs its own programs; null takes both out.
void SetDesktopBackend(DesktopBackend* backend);

}  // namespace platform::desktop

namespace platform {

// Receives every message the add-on enqueues, beside the observer; null: none.
void SetEventSink(EventSink* sink);

}  // namespace platform
