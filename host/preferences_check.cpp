#include "preferences_check.h"

#include <ostream>

#include <fmt/format.h>

#include "preference_updates.h"

namespace preferences_check {
namespace {

std::string Placement(const preferences::Given& given) {
  switch (given.kind) {
    case preferences::Given::Kind::kAbsent:
      return "(the default)";
    case preferences::Given::Kind::kValue:
      return fmt::format("(line {})", given.line);
    case preferences::Given::Kind::kUnreadable:
      break;
  }
  return fmt::format("(line {} cannot be used: the default)", given.line);
}

}  // namespace

int Check(const std::string& shown, const preferences::FileRead& read, bool missing_is_fine,
          Verbosity verbosity, std::ostream& out, std::ostream& err) {
  const bool missing = read.kind == preferences::FileRead::Kind::kMissing;
  if (read.kind == preferences::FileRead::Kind::kUnreadable || (missing && !missing_is_fine)) {
    err << fmt::format("input_server: cannot read the preferences file {}: {}\n", shown,
                       read.error);
    return kExitUsage;
  }
  const preferences::ParsedFile parsed =
      missing ? preferences::ParsedFile{} : preferences::Parse(read.text);
  // What live mode starts with: the defaults, and the file's values over them.
  const preferences::Values values =
      preferences::Apply(preferences::Defaults(), read, false).values;
  if (verbosity != Verbosity::kQuiet) {
    out << shown << '\n';
    if (missing) out << "no such file: every preference is its default\n";
    for (const platform::Preference which : preferences::kReportOrder) {
      const std::string unit = preferences::UnitOf(which);
      const std::string value = fmt::format("{}{}", preferences::ToldFor(values, which).value,
                                            unit.empty() ? "" : " " + unit);
      out << fmt::format("{:<19} {}  {}\n", preferences::NameOf(which), value,
                         Placement(preferences::GivenFor(parsed, which)));
    }
  }
  for (const preferences::Problem& problem : parsed.problems) {
    out << fmt::format("{}:{}: warning: {}\n", shown, problem.line, problem.message);
  }
  if (verbosity != Verbosity::kQuiet) {
    const size_t count = parsed.problems.size();
    out << (count == 0 ? std::string("no warnings\n")
                       : fmt::format("{} warning{}\n", count, count == 1 ? "" : "s"));
  }
  out.flush();
  return parsed.problems.empty() ? kExitSuccess : kExitFailure;
}

}  // namespace preferences_check
