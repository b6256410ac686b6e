// The host's own preferences file: the mouse speed, mouse acceleration and click speed the input
// server reports to the add-on, as `name = value` lines with `#` comments.
//
// It lives beside the add-on's settings file, in the boot directory (kPreferencesPath), and is
// read as the add-on's files are read: through the boot directory's confinement, a regular file
// only, and at most kMaxPreferencesBytes. A value the file does not give is the platform's
// default; one it gives but that cannot be read keeps whatever the add-on was told before.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "follow_choice.h"
#include "platform/SupportDefs.h"
#include "platform/control/Preferences.h"

namespace preferences {

inline constexpr const char* kPreferencesPath = "/boot/home/config/settings/scrollwick-preferences";
// The file has three lines; anything near this size is not a preferences file.
inline constexpr size_t kMaxPreferencesBytes = 64 * 1024;

// The order here is the order in which a change is reported: speed, click speed, acceleration,
// as the input server's notices 7, 8 and 9 go.
inline constexpr std::array<platform::Preference, 3> kReportOrder = {
    platform::Preference::kMouseSpeed, platform::Preference::kClickSpeed,
    platform::Preference::kMouseAcceleration};

struct Range {
  int64 lowest;
  int64 highest;
};

// The file's name for a preference ("mouse_speed", ...), its default and the values it accepts.
const char* NameOf(platform::Preference which);
int64 DefaultOf(platform::Preference which);
Range RangeOf(platform::Preference which);
// The unit, for messages: "microseconds" for the click speed, empty for the others.
const char* UnitOf(platform::Preference which);

inline constexpr const char* kFollowName = "follow";

// One preference as the file left it.
struct Given {
  enum class Kind {
    kAbsent,      // not in the file: the default
    kValue,       // a value that was read
    kUnreadable,  // named, but its value cannot be used: the one before stays
  };
  Kind kind = Kind::kAbsent;
  int64 value = 0;
  int line = 0;  // where it was given (the last line that named it); 0 when absent
};

// The file's `follow` line: which desktop's settings give the values the file leaves out.
struct FollowGiven {
  Given::Kind kind = Given::Kind::kAbsent;  // absent: none
  Follow value = Follow::kNone;
  int line = 0;
};

struct Problem {
  int line = 0;  // 0: the file as a whole
  std::string message;
};

struct ParsedFile {
  std::array<Given, 3> given;  // by the index of platform::Preference
  FollowGiven follow;
  std::vector<Problem> problems;
};

Given& GivenFor(ParsedFile& file, platform::Preference which);
const Given& GivenFor(const ParsedFile& file, platform::Preference which);

ParsedFile Parse(std::string_view text);

// What reading the file at a path found.
struct FileRead {
  enum class Kind {
    kRead,
    kMissing,     // no such file (or no such folder): every value is its default
    kUnreadable,  // there, but not to be read (a folder, too large, no permission, ...)
  };
  Kind kind = Kind::kMissing;
  std::string text;
  std::string error;  // why it was unreadable, in words
};

// `path` is a platform path: a /boot path resolves inside the boot directory, never out of it.
FileRead ReadFile(std::string_view path);
// A path of this machine, taken as it is (`input_server check --preferences FILE`).
FileRead ReadLocalFile(const std::string& path);
// The file of the boot directory `boot`, read as live mode reads it there, for a caller that
// runs no add-on (`input_server check`). The platform's boot directory is put back after.
FileRead ReadFileInBoot(const std::string& boot);
// Where that file is on this machine.
std::string PreferencesFileIn(const std::string& boot);

}  // namespace preferences
