/*
 * Prints a report on one preferences file and returns the exit status. The file is parsed, its
 * follow choice is resolved to a desktop reading if there is one, and both go through the same
 * Apply that computes updates, starting from the defaults. The resulting values are shown with
 * their origin, followed by the parser's problems as warnings. The report and the warnings go to
 * `out`; `err` gets just the failure to read the file.
 */
#include "preferences_check.h"

#include <optional>
#include <ostream>
#include <vector>

#include <fmt/format.h>

#include "desktop_follower.h"
#include "preference_updates.h"

namespace preferences_check {
namespace {

// Given says what the file had for the value, Told what came out of it. Told is needed for an
// absent value alone, to tell a desktop's setting from the default.
std::string Placement(const preferences::Given& given, const preferences::Told& told) {
  switch (given.kind) {
    case preferences::Given::Kind::kAbsent:
      return told.desktop.empty() ? "(the default)" : fmt::format("({})", told.desktop);
    case preferences::Given::Kind::kValue:
      return fmt::format("(line {})", given.line);
    case preferences::Given::Kind::kUnreadable:
      break;
  }
  // An unusable line keeps the previous value in Apply, and Check passes the defaults as previous,
  // so here the kept value is the default.
  return fmt::format("(line {} cannot be used: the default)", given.line);
}

// The follow line, and what the desktop it comes to gives now.
std::optional<preferences::DesktopReading> FollowLine(const preferences::FollowGiven& follow,
                                                      std::string& line) {
  // Each path fills `line` before it returns. An empty result means there is no desktop layer,
  // whether nothing is followed or no desktop was found.
  const char* const name = preferences::FollowName(follow.value);
  switch (follow.kind) {
    case preferences::Given::Kind::kAbsent:
      line =
          fmt::format("{:<19} none  (the default: nothing is followed)", preferences::kFollowName);
      return std::nullopt;
    case preferences::Given::Kind::kUnreadable:
      line = fmt::format("{:<19} none  (line {} cannot be used: the default)",
                         preferences::kFollowName, follow.line);
      return std::nullopt;
    case preferences::Given::Kind::kValue:
      break;
  }
  // Names are padded to 19 columns, as in the value rows, so the two line up; a 12-character name
  // gets 7 spaces.
  line = fmt::format("{:<19} {}  (line {})", preferences::kFollowName, name, follow.line);
  if (follow.value == preferences::Follow::kNone) return std::nullopt;
  // The choice in the file need not be the desktop that is read, so the line goes on with the
  // resolved one and the reason, if there is any.
  const preferences::FollowResolved resolved = preferences::ResolveFollow(follow.value);
  const std::string why = resolved.why.empty() ? "" : fmt::format(", as {}", resolved.why);
  if (resolved.desktop == preferences::Follow::kNone) {
    line += fmt::format(": no desktop to follow{}", why);
    return std::nullopt;
  }
  line += fmt::format(": {}{}", preferences::DesktopName(resolved.desktop), why);
  return ReadDesktop(resolved.desktop);
}

}  // namespace

int Check(const std::string& shown, const preferences::FileRead& read, bool missing_is_fine,
          Verbosity verbosity, std::ostream& out, std::ostream& err) {
  const bool missing = read.kind == preferences::FileRead::Kind::kMissing;
  // Past this test the file was either read or is missing with the caller's consent, so an empty
  // parse can stand for the missing one.
  if (read.kind == preferences::FileRead::Kind::kUnreadable || (missing && !missing_is_fine)) {
    err << fmt::format("input_server: cannot read the preferences file {}: {}\n", shown,
                       read.error);
    return kExitUsage;
  }
  const preferences::ParsedFile parsed =
      missing ? preferences::ParsedFile{} : preferences::Parse(read.text);
  std::string follow_line;
  const std::optional<preferences::DesktopReading> desktop = FollowLine(parsed.follow, follow_line);
  // What live mode starts with: the defaults, the desktop's values over them, and the file's.
  const preferences::Values values =
      preferences::Apply(preferences::Defaults(), preferences::LayerOf(read),
                         desktop ? &*desktop : nullptr, false)
          .values;
  if (verbosity != Verbosity::kQuiet) {
    out << shown << '\n';
    if (missing) out << "no such file: every preference is its default\n";
    out << follow_line << '\n';
    for (const platform::Preference which : preferences::kReportOrder) {
      const std::string unit = preferences::UnitOf(which);
      const preferences::Told& told = preferences::ToldFor(values, which);
      const std::string value = fmt::format("{}{}", told.value, unit.empty() ? "" : " " + unit);
      out << fmt::format("{:<19} {}  {}\n", preferences::NameOf(which), value,
                         Placement(preferences::GivenFor(parsed, which), told));
    }
    // The conditional yields a temporary vector, a copy of the notes or an empty one, which the
    // range-based loop keeps alive until it ends.
    for (const std::string& note : desktop ? desktop->notes : std::vector<std::string>{}) {
      out << "note: " << note << '\n';
    }
  }
  // Outside the verbosity tests on purpose of the quiet mode: with kQuiet the warnings are all
  // that is printed, and a file without problems prints nothing.
  for (const preferences::Problem& problem : parsed.problems) {
    out << fmt::format("{}:{}: warning: {}\n", shown, problem.line, problem.message);
  }
  if (verbosity != Verbosity::kQuiet) {
    const size_t count = parsed.problems.size();
    out << (count == 0 ? std::string("no warnings\n")
                       : fmt::format("{} warning{}\n", count, count == 1 ? "" : "s"));
  }
  out.flush();
  // The status depends on the problems alone, so it is the same at each verbosity.
  return parsed.problems.empty() ? kExitSuccess : kExitFailure;
}

}  // namespace preferences_check
