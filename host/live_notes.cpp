/*
 * Turns the outcome of a live run's start and re-reads into messages for the user. The main
 * outcomes go through notes::Note and the supporting facts through notes::Detail. Judgement is
 * left to others: JudgeDevice decides about each device and settings_check::Check about the
 * settings text, while the functions here choose the level and the wording. No state is kept
 * between calls, so calling one twice says the same things twice.
 */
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

// The watched wording needs both a run that does not grab the mice and a row that has such
// wording; a row whose reads_watched is null is described by reads either way.
const char* MiceRead(const SessionChoices& choices) {
  const BusRow& bus = *choices.usb;
  return !choices.grab && bus.reads_watched != nullptr ? bus.reads_watched : bus.reads;
}

}  // namespace

void NoteAutoChoices(bool desktop_auto, const std::vector<std::string>& desktops_passed_over,
                     bool deliver_auto, const std::vector<std::string>& sinks_passed_over,
                     const SessionChoices& choices, bool traced) {
  if (desktop_auto) {
    for (const std::string& why : desktops_passed_over) {
      notes::Detail(fmt::format("desktop {}", why));
    }
    // The simulated desktop (the row opens nothing) is what `auto` falls back to.
    if (!choices.desktop->open) {
      notes::Note(traced ? "no desktop to act on (-v says why): the workspace, minimise and "
                           "browser buttons only show in the trace"
                         : "no desktop to act on (-v says why): the workspace, minimise and "
                           "browser buttons do nothing");
    }
  }
  // The desktop and the delivery are reported independently: a desktop named by the user skips
  // only the part above, and this return skips only the part below.
  if (!deliver_auto) return;
  for (const std::string& why : sinks_passed_over) notes::Detail(fmt::format("sink {}", why));
  // Only the trace alone (the row opens nothing) leaves the events undelivered. The first
  // candidate is the virtual pointer, whose failure says how to make it work.
  if (choices.deliver->open || sinks_passed_over.empty()) return;
  const std::string& uinput = sinks_passed_over.front();
  // Drops the candidate's name in front of the reason: in "uinput: no access" the separator is at
  // 6, so the text from 8 on, "no access", is kept. The entry has to contain ": " for this to
  // work.
  const std::string why = uinput.substr(uinput.find(": ") + 2);
  // A row with no without_sink text gets no note here; the reasons have then been given as details
  // only.
  if (choices.usb->without_sink != nullptr) {
    notes::Note(fmt::format("{}. {}", why, choices.usb->without_sink));
  }
}

std::string DescribeChoices(const SessionChoices& choices) {
  return fmt::format("live mode: {}, {}; the actions reach {}", MiceRead(choices),
                     choices.deliver->events_go, choices.desktop->reached);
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
    // The ids are padded to four hex digits, so vendor 0x45e with product 0x40 shows as
    // (045e:0040).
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
  // Only devices judged as taken are counted, so a mouse refused for want of permission can get
  // its own note and still be followed by this one.
  if (mice == 0) {
    notes::Note(
        "no wheel mouse found; waiting for one to be plugged in (input_server devices says what "
        "each device is)");
  }
}

void NoteSettings(const std::string& boot, bool reread) {
  // This path is for the messages only; the read below goes by the boot directory and the add-on's
  // own name for the file.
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
  // Warnings are counted, not printed: one gives " (1 warning; input_server check ... shows
  // them)", and none leaves the suffix empty.
  const size_t warnings = settings_check::Check(content).warnings.size();
  const std::string counted = warnings == 0
                                  ? std::string()
                                  : fmt::format(" ({} warning{}; input_server check {} shows them)",
                                                warnings, warnings == 1 ? "" : "s", path);
  // A re-read is confirmed with a note even without warnings, since the user may be waiting for
  // it; a load without warnings is only a detail.
  if (reread) {
    notes::Note(fmt::format("settings re-read from {}{}", path, counted));
  } else if (warnings > 0) {
    notes::Note(fmt::format("settings from {}{}", path, counted));
  } else {
    notes::Detail(fmt::format("settings from {}", path));
  }
}

}  // namespace live_notes
