/*
 * Turns the text of two KConfig files into a DesktopReading: a value with its origin for each
 * preference, and notes for what could not be used. ReadKdeSettings loads the files and
 * KdeReadingFrom, which touches no file, sends each setting through FollowKey. That looks the key
 * up with KConfigValue, parses the text and maps the result to the host's own scale. An absent
 * file and an absent key take the same path, to the default.
 */
#include "kde_settings.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include <fmt/format.h>

#include "config_folder.h"
#include "desktop_mapping.h"
#include "preferences_file.h"
#include "text_words.h"

namespace preferences {
namespace {

// Each default is also passed to FollowKey as text for the message, so a change here needs the
// same change in KdeReadingFrom.
constexpr double kDefaultPointerSpeed = 0;
constexpr int64 kDefaultDoubleClick = 400;

// The key a line's left side names, without its flags; none for a localised key.
std::optional<std::string_view> KeyName(std::string_view left) {
  const size_t bracket = left.find('[');
  if (bracket == std::string_view::npos) return left;
  // Walks the bracketed parts after the name and accepts only flags. "Name[$i]" leaves nothing
  // after its bracket and gives "Name"; "Name[$i][de]" stops at "[de]" and gives none, as does a
  // bracket that is never closed.
  for (std::string_view rest = left.substr(bracket); !rest.empty();) {
    const size_t close = rest.find(']');
    if (!rest.starts_with("[$") || close == std::string_view::npos) return std::nullopt;
    rest = rest.substr(close + 1);
  }
  return TrimBlanks(left.substr(0, bracket));
}

std::optional<bool> BoolOf(std::string_view text) {
  std::string lower(text);
  // The lambda takes unsigned char because tolower is undefined for a negative char, which a byte
  // outside ASCII can be.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "true" || lower == "on" || lower == "yes" || lower == "1") return true;
  if (lower == "false" || lower == "off" || lower == "no" || lower == "0") return false;
  return std::nullopt;
}

struct Key {
  const char* file;
  const char* group;
  const char* name;
};

std::string Setting(const Key& key) {
  return fmt::format("{} [{}] {}", key.file, key.group, key.name);
}

std::string Origin(const Key& key, std::string_view value) {
  return fmt::format("KDE {} {}", Setting(key), value);
}

std::string Default(const Key& key, std::string_view value) {
  return fmt::format("KDE {} not set: Plasma's default {}", Setting(key), value);
}

std::string Unusable(const Key& key, std::string_view value, platform::Preference which) {
  return fmt::format("{} is \"{}\", which Plasma does not write: {} is not followed", Setting(key),
                     value, NameOf(which));
}

// One setting: the file's value read with `parse`, or the default when the key is not there.
template <typename Value, typename Parse, typename Map>
void FollowKey(DesktopReading& reading, const std::optional<std::string>& text, const Key& key,
               platform::Preference which, Value fallback, std::string_view fallback_text,
               Parse parse, Map map) {
  // An absent file gives no value, just as an absent key does, so both reach the default below.
  // With no DoubleClickInterval, the preference is map(400) and its origin ends in "not set:
  // Plasma's default 400".
  const std::optional<std::string> value =
      text ? KConfigValue(*text, key.group, key.name) : std::nullopt;
  if (!value) {
    reading.For(which) = DesktopValue{map(fallback), Default(key, fallback_text)};
    return;
  }
  if (const std::optional<Value> parsed = parse(*value)) {
    reading.For(which) = DesktopValue{map(*parsed), Origin(key, *value)};
  } else {
    // The preference is left unset rather than given the default: the key is there, so claiming
    // the default would misreport the file.
    reading.notes.push_back(Unusable(key, *value, which));
  }
}

std::optional<std::string> ReadConfigFile(const std::string& name, DesktopReading& reading) {
  const std::string path = fmt::format("{}/{}", UserConfigFolder(), name);
  FileRead read = ReadLocalFile(path);
  switch (read.kind) {
    case FileRead::Kind::kRead:
      // The text is a member of a local, which a return does not move by itself, hence the
      // explicit move.
      return std::move(read.text);
    case FileRead::Kind::kMissing:
      break;
    case FileRead::Kind::kUnreadable:
      // The result is the same as for a file that is not there, but the note tells the user why
      // the defaults apply.
      reading.notes.push_back(
          fmt::format("cannot read {} ({}): Plasma's defaults are taken for it", path, read.error));
      break;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> KConfigValue(std::string_view text, std::string_view group,
                                        std::string_view key) {
  const std::string header = fmt::format("[{}]", group);
  bool in_group = false;
  std::optional<std::string> found;
  for (size_t start = 0; start < text.size();) {
    // Without a final newline, find gives npos and min cuts it to the text's size; start then
    // passes the end and the loop stops.
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = TrimBlanks(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.starts_with('#')) continue;
    if (line.starts_with('[')) {
      // The whole line must equal the header, so "[Mouse][Other]" ends the group "Mouse". A group
      // that appears again further down is read there too.
      in_group = line == header;
      continue;
    }
    const size_t equals = line.find('=');
    if (!in_group || equals == std::string_view::npos) continue;
    const std::optional<std::string_view> name = KeyName(TrimBlanks(line.substr(0, equals)));
    // Later lines overwrite earlier ones. "Key=" gives an empty string, not none, so BoolOf
    // rejects it and FollowKey adds a note instead of taking the default.
    if (name && *name == key) found = std::string(TrimBlanks(line.substr(equals + 1)));
  }
  return found;
}

DesktopReading KdeReadingFrom(const std::optional<std::string>& kcminputrc,
                              const std::optional<std::string>& kdeglobals) {
  DesktopReading reading;
  FollowKey(reading, kcminputrc, {kKdeMouseFile, "Mouse", "XLbInptPointerAcceleration"},
            platform::Preference::kMouseSpeed, kDefaultPointerSpeed, "0", WholeNumber<double>,
            MouseSpeedForPointerSpeed);
  FollowKey(reading, kcminputrc, {kKdeMouseFile, "Mouse", "XLbInptAccelProfileFlat"},
            platform::Preference::kMouseAcceleration, false, "false", BoolOf,
            AccelerationForProfile);
  FollowKey(reading, kdeglobals, {kKdeGlobalsFile, "KDE", "DoubleClickInterval"},
            platform::Preference::kClickSpeed, kDefaultDoubleClick, "400", WholeNumber<int64>,
            ClickSpeedForMilliseconds);
  return reading;
}

DesktopReading ReadKdeSettings() {
  // Used only to collect the notes of the file reads, since KdeReadingFrom starts a reading of its
  // own. They go in front below, so a file's trouble is told before that of single keys.
  DesktopReading notes;
  const std::optional<std::string> mouse = ReadConfigFile(kKdeMouseFile, notes);
  const std::optional<std::string> globals = ReadConfigFile(kKdeGlobalsFile, notes);
  DesktopReading reading = KdeReadingFrom(mouse, globals);
  reading.notes.insert(reading.notes.begin(), notes.notes.begin(), notes.notes.end());
  return reading;
}

}  // namespace preferences
