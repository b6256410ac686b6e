/*
 * Runs gsettings and turns its listing into a DesktopReading. Each of three keys is looked up by
 * its line and ends either as a preference value with its origin or as a note saying why it is not
 * followed. One bad or absent key therefore leaves the other two in force. When the child fails,
 * the reading holds a single note and no values.
 */
#include "gnome_settings.h"

#include <charconv>
#include <optional>

#include <fmt/format.h>

#include "bounded_child.h"
#include "config_folder.h"
#include "desktop_mapping.h"
#include "text_words.h"

namespace preferences {
namespace {

// The value gsettings printed for `key` in the schema, as GVariant text.
std::optional<std::string_view> ValueOf(std::string_view listing, std::string_view key) {
  // The space after the key makes it match whole, so a longer key that starts with the same
  // letters is passed over. For `speed`, a line ending in "mouse speed 0.25" leaves "0.25".
  const std::string prefix = fmt::format("{} {} ", kGnomeMouseSchema, key);
  for (size_t start = 0; start < listing.size();) {
    // A last line without a newline gives npos, the largest size_t, which min cuts to the
    // listing's size; start then lands past the end and the loop stops.
    const size_t end = std::min(listing.find('\n', start), listing.size());
    const std::string_view line = listing.substr(start, end - start);
    // The value is a view into the listing, which must outlive it. Origin and Unusable copy the
    // text into strings of their own.
    if (line.starts_with(prefix)) return TrimBlanks(line.substr(prefix.size()));
    start = end + 1;
  }
  return std::nullopt;
}

std::string Origin(std::string_view key, std::string_view value) {
  return fmt::format("GNOME {} {} {}", kGnomeMouseSchema, key, value);
}

std::string Missing(std::string_view key, std::string_view which, std::string_view since) {
  return fmt::format("{} has no key {}{}: {} is not followed", kGnomeMouseSchema, key, since,
                     which);
}

std::string Unusable(std::string_view key, std::string_view value, std::string_view which) {
  return fmt::format("{} {} is {}, which is not what GNOME writes: {} is not followed",
                     kGnomeMouseSchema, key, value, which);
}

}  // namespace

DesktopReading GnomeReadingFrom(std::string_view listing) {
  DesktopReading reading;
  if (const std::optional<std::string_view> speed = ValueOf(listing, "speed")) {
    if (const std::optional<double> number = WholeNumber<double>(*speed)) {
      reading.For(platform::Preference::kMouseSpeed) =
          DesktopValue{MouseSpeedForPointerSpeed(*number), Origin("speed", *speed)};
    } else {
      reading.notes.push_back(Unusable("speed", *speed, "mouse_speed"));
    }
  } else {
    reading.notes.push_back(Missing("speed", "mouse_speed", ""));
  }
  if (const std::optional<std::string_view> profile = ValueOf(listing, "accel-profile")) {
    // GVariant text prints a string with its single quotes, so they belong to the comparison. Both
    // 'default' and 'adaptive' pass false on to AccelerationForProfile.
    if (*profile == "'flat'" || *profile == "'default'" || *profile == "'adaptive'") {
      reading.For(platform::Preference::kMouseAcceleration) = DesktopValue{
          AccelerationForProfile(*profile == "'flat'"), Origin("accel-profile", *profile)};
    } else {
      reading.notes.push_back(Unusable("accel-profile", *profile, "mouse_acceleration"));
    }
  } else {
    reading.notes.push_back(Missing("accel-profile", "mouse_acceleration", " (before GNOME 3.20)"));
  }
  if (const std::optional<std::string_view> time = ValueOf(listing, "double-click")) {
    if (const std::optional<int64> milliseconds = WholeNumber<int64>(*time)) {
      reading.For(platform::Preference::kClickSpeed) =
          DesktopValue{ClickSpeedForMilliseconds(*milliseconds), Origin("double-click", *time)};
    } else {
      reading.notes.push_back(Unusable("double-click", *time, "click_speed"));
    }
  } else {
    reading.notes.push_back(Missing("double-click", "click_speed", " (before GNOME 40)"));
  }
  return reading;
}

DesktopReading ReadGnomeSettings() {
  // The limit of 5 s is handed over as 5000 ms, while the timeout note prints its bare count
  // followed by "s"; a limit in another unit would make that note wrong.
  const ChildRun run = RunBounded({"gsettings", "list-recursively", kGnomeMouseSchema},
                                  std::chrono::milliseconds(kGsettingsLimit));
  DesktopReading reading;
  switch (run.outcome) {
    case ChildRun::Outcome::kExited:
      if (run.exit_status == 0) return GnomeReadingFrom(run.out);
      {
        // Just the first line of the error output is quoted, which keeps the note to one line. If
        // that line is blank, the exit status stands in for it.
        const std::string_view said = TrimBlanks(
            std::string_view(run.err).substr(0, std::min(run.err.find('\n'), run.err.size())));
        reading.notes.push_back(fmt::format(
            "gsettings cannot read {} ({}): GNOME's schemas are in gsettings-desktop-schemas",
            kGnomeMouseSchema,
            said.empty() ? fmt::format("exit status {}", run.exit_status) : std::string(said)));
      }
      break;
    case ChildRun::Outcome::kNotStarted:
      reading.notes.push_back(
          fmt::format("cannot run gsettings ({}): it comes with GLib (libglib2.0-bin)", run.error));
      break;
    case ChildRun::Outcome::kTimedOut:
      reading.notes.push_back(
          fmt::format("gsettings did not answer within {} s", kGsettingsLimit.count()));
      break;
    case ChildRun::Outcome::kSignalled:
      reading.notes.push_back("gsettings was ended by a signal");
      break;
  }
  return reading;
}

std::string DconfFolder() {
  return UserConfigFolder() + "/dconf";
}

}  // namespace preferences
