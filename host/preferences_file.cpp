#include "preferences_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/control/BootDirectory.h"
#include "platform/control/BootPaths.h"
#include "text_words.h"

namespace preferences {
namespace {

size_t IndexOf(platform::Preference which) {
  return static_cast<size_t>(which);
}

std::optional<platform::Preference> PreferenceNamed(std::string_view name) {
  for (const platform::Preference which : kReportOrder) {
    if (name == NameOf(which)) return which;
  }
  return std::nullopt;
}

std::string Shown(std::string_view word) {
  // A line of binary junk should not flood the terminal; the line number finds it.
  constexpr size_t kShown = 40;
  return word.size() <= kShown ? std::string(word) : std::string(word.substr(0, kShown)) + "...";
}

// The value's problem, or none when it can be used.
std::optional<std::string> ValueProblem(platform::Preference which, std::string_view word,
                                        int64& value) {
  const char* const end = word.data() + word.size();
  const auto [stop, failure] = std::from_chars(word.data(), end, value);
  const Range range = RangeOf(which);
  const std::string unit = *UnitOf(which) != '\0' ? std::string(" ") + UnitOf(which) : "";
  const std::string kept = "; the value before stays";
  if (word.empty()) return fmt::format("{} has no value{}", NameOf(which), kept);
  if (stop != end || (failure != std::errc() && failure != std::errc::result_out_of_range)) {
    return fmt::format("{}: \"{}\" is not a whole number{}", NameOf(which), Shown(word), kept);
  }
  if (failure == std::errc::result_out_of_range || value < range.lowest || value > range.highest) {
    return fmt::format("{}: {} is out of range ({} to {}{}){}", NameOf(which), Shown(word),
                       range.lowest, range.highest, unit, kept);
  }
  return std::nullopt;
}

void ParseFollow(std::string_view word, int number, ParsedFile& file) {
  FollowGiven& follow = file.follow;
  if (follow.kind != Given::Kind::kAbsent) {
    file.problems.push_back({number, fmt::format("{} is given on line {} too; this line counts",
                                                 kFollowName, follow.line)});
  }
  follow.line = number;
  if (const std::optional<Follow> named = FollowNamed(word)) {
    follow.kind = Given::Kind::kValue;
    follow.value = *named;
    return;
  }
  follow.kind = Given::Kind::kUnreadable;
  file.problems.push_back(
      {number, word.empty() ? fmt::format("{} has no value; the choice before stays", kFollowName)
                            : fmt::format("{}: \"{}\" is not one of none, auto, gnome, kde and "
                                          "x11; the choice before stays",
                                          kFollowName, Shown(word))});
}

void ParseLine(std::string_view line, int number, ParsedFile& file) {
  line = TrimBlanks(line.substr(0, line.find('#')));
  if (line.empty()) return;
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) {
    file.problems.push_back(
        {number, fmt::format("\"{}\" is not a \"name = value\" line; it is ignored", Shown(line))});
    return;
  }
  const std::string_view name = TrimBlanks(line.substr(0, equals));
  if (name == kFollowName) {
    ParseFollow(TrimBlanks(line.substr(equals + 1)), number, file);
    return;
  }
  const std::optional<platform::Preference> which = PreferenceNamed(name);
  if (!which) {
    file.problems.push_back(
        {number, fmt::format("unknown name \"{}\" (the names are mouse_speed, mouse_acceleration, "
                             "click_speed and follow); the line is ignored",
                             Shown(name))});
    return;
  }
  Given& given = GivenFor(file, *which);
  if (given.kind != Given::Kind::kAbsent) {
    file.problems.push_back(
        {number, fmt::format("{} is given on line {} too; this line counts", name, given.line)});
  }
  given.line = number;
  int64 value = 0;
  if (std::optional<std::string> problem =
          ValueProblem(*which, TrimBlanks(line.substr(equals + 1)), value)) {
    given.kind = Given::Kind::kUnreadable;
    file.problems.push_back({number, std::move(*problem)});
  } else {
    given.kind = Given::Kind::kValue;
    given.value = value;
  }
}

// The whole of a file opened for reading (errno set when it is not open), if it is a regular one
// within the bound.
FileRead ReadOpened(const platform::FileDescriptor& file) {
  FileRead read;
  if (!file.IsOpen()) {
    read.kind = errno == ENOENT || errno == ENOTDIR ? FileRead::Kind::kMissing
                                                    : FileRead::Kind::kUnreadable;
    read.error = std::strerror(errno);
    return read;
  }
  read.kind = FileRead::Kind::kUnreadable;
  struct stat status {};
  if (fstat(file.Get(), &status) != 0) {
    read.error = std::strerror(errno);
    return read;
  }
  if (!S_ISREG(status.st_mode)) {
    read.error = S_ISDIR(status.st_mode) ? "it is a folder" : "it is not a regular file";
    return read;
  }
  const std::string too_large =
      fmt::format("it is larger than {} bytes, which no preferences file is", kMaxPreferencesBytes);
  if (static_cast<size_t>(status.st_size) > kMaxPreferencesBytes) {
    read.error = too_large;
    return read;
  }
  // The file may grow between the look and the read: one byte past the bound tells.
  std::string text(kMaxPreferencesBytes + 1, '\0');
  size_t filled = 0;
  while (filled < text.size()) {
    const ssize_t count = ::read(file.Get(), text.data() + filled, text.size() - filled);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      read.error = std::strerror(errno);
      return read;
    }
    if (count == 0) break;
    filled += static_cast<size_t>(count);
  }
  if (filled > kMaxPreferencesBytes) {
    read.error = too_large;
    return read;
  }
  text.resize(filled);
  read.kind = FileRead::Kind::kRead;
  read.text = std::move(text);
  return read;
}

}  // namespace

const char* NameOf(platform::Preference which) {
  switch (which) {
    case platform::Preference::kClickSpeed:
      return "click_speed";
    case platform::Preference::kMouseSpeed:
      return "mouse_speed";
    case platform::Preference::kMouseAcceleration:
      break;
  }
  return "mouse_acceleration";
}

int64 DefaultOf(platform::Preference which) {
  switch (which) {
    case platform::Preference::kClickSpeed:
      return platform::kDefaultClickSpeed;
    case platform::Preference::kMouseSpeed:
      return platform::kDefaultMouseSpeed;
    case platform::Preference::kMouseAcceleration:
      break;
  }
  return platform::kDefaultMouseAcceleration;
}

Range RangeOf(platform::Preference which) {
  switch (which) {
    case platform::Preference::kClickSpeed:
      // 50 ms to 5 s: below that no hand double-clicks, above it every two clicks would be one.
      return {50'000, 5'000'000};
    case platform::Preference::kMouseSpeed:
      // The add-on scales a move of more than one count by log2(speed) - 12: 8192 keeps the
      // counts as they are, 1048576 makes each eight pixels. Below 8192 larger moves would come
      // out shorter than single counts, and below 4096 reversed.
      return {8'192, 1'048'576};
    case platform::Preference::kMouseAcceleration:
      break;
  }
  // The add-on keeps it but computes nothing from it; the same scale as the speed.
  return {0, 1'048'576};
}

const char* UnitOf(platform::Preference which) {
  return which == platform::Preference::kClickSpeed ? "microseconds" : "";
}

Given& GivenFor(ParsedFile& file, platform::Preference which) {
  return file.given[IndexOf(which)];
}

const Given& GivenFor(const ParsedFile& file, platform::Preference which) {
  return file.given[IndexOf(which)];
}

ParsedFile Parse(std::string_view text) {
  ParsedFile file;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // an editor's byte order mark
  int number = 1;
  for (size_t start = 0; start <= text.size(); ++number) {
    const size_t end = std::min(text.find('\n', start), text.size());
    ParseLine(text.substr(start, end - start), number, file);
    start = end + 1;
  }
  return file;
}

FileRead ReadFile(std::string_view path) {
  // Non-blocking, so that a FIFO put in its place cannot hold the host up at the open.
  return ReadOpened(platform::OpenPlatformPath(path, O_RDONLY | O_NONBLOCK | O_NOCTTY));
}

FileRead ReadLocalFile(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return ReadOpened(platform::FileDescriptor(fd));
}

FileRead ReadFileInBoot(const std::string& boot) {
  const std::optional<std::string> before = platform::BootDirectory();
  platform::SetBootDirectory(boot);
  FileRead read = ReadFile(kPreferencesPath);
  if (before) {
    platform::SetBootDirectory(*before);
  } else {
    platform::ClearBootDirectory();
  }
  return read;
}

std::string PreferencesFileIn(const std::string& boot) {
  return (std::filesystem::path(boot) / std::string_view(kPreferencesPath).substr(6)).string();
}

}  // namespace preferences
