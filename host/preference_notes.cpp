/*
 * Turns a preferences update into messages for the user. Problems are reported first, in both
 * modes; then the start of a run lists every value as a detail, while a later read notes just the
 * values that changed.
 */
#include "preference_notes.h"

#include <fmt/format.h>

#include "notes.h"

namespace preference_notes {
namespace {

std::string Valued(platform::Preference which, int64 value) {
  const std::string unit = preferences::UnitOf(which);
  return fmt::format("{} {}{}", preferences::NameOf(which), value, unit.empty() ? "" : " " + unit);
}

}  // namespace

std::string Origin(const preferences::Told& told, const std::string& shown_path) {
  if (!told.desktop.empty()) return told.desktop;
  return told.line == 0 ? std::string("the default") : fmt::format("{}:{}", shown_path, told.line);
}

void NoteUpdate(const preferences::Update& update, const preferences::FileRead& read,
                const std::string& shown_path, bool at_start) {
  for (const preferences::Problem& problem : update.problems) {
    notes::Note(problem.line == 0
                    ? fmt::format("preferences file {}: {}", shown_path, problem.message)
                    : fmt::format("{}:{}: {}", shown_path, problem.line, problem.message));
  }
  if (at_start) {
    if (read.kind == preferences::FileRead::Kind::kMissing) {
      notes::Detail(fmt::format("no preferences file {}: the defaults", shown_path));
    }
    for (const platform::Preference which : preferences::kReportOrder) {
      const preferences::Told& told = preferences::ToldFor(update.values, which);
      notes::Detail(
          fmt::format("preference {} ({})", Valued(which, told.value), Origin(told, shown_path)));
    }
    // Every value has been listed by now; going on would report the changed ones twice.
    return;
  }
  for (const platform::Preference which : update.changed) {
    const preferences::Told& told = preferences::ToldFor(update.values, which);
    notes::Note(
        fmt::format("preference {} ({})", Valued(which, told.value), Origin(told, shown_path)));
  }
}

}  // namespace preference_notes
