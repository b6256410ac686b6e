/*
 * Keeps, for each button, the value read from the file and the value wanted, and derives
 * everything else from the two. The file is checked once at construction; after that each Set or
 * Revert runs Compose, which starts again from the original bytes, so no edit builds on the result
 * of an earlier one. Compose passes the writable changes to WriteEntries, has the new text
 * checked, and keeps it only when Verified agrees. The queries answer from that last outcome.
 */
#include "settings_document.h"

#include <algorithm>
#include <regex>

#include <fmt/format.h>

#include "entry_writer.h"

namespace settings_model {
namespace {

ButtonValue ValueRead(const settings_check::Button& button) {
  return {button.code, button.text};
}

}  // namespace

// A leftover text is ignored for a code that takes none, so {22, "x"} equals {22, ""} and does not
// count as a change.
bool SameAction(const ButtonValue& a, const ButtonValue& b) {
  return a.code == b.code && (!TakesArgument(a.code) || a.text == b.text);
}

std::string TextProblem(std::string_view text) {
  if (text.empty()) {
    return "the action needs a text: without one the add-on takes the next line of the file as "
           "its text";
  }
  // front() needs at least one byte, so the test for an empty text has to come first.
  if (std::string_view(" \t\n\v\f\r").find(text.front()) != std::string_view::npos) {
    return "a text cannot begin with a space or another blank: the add-on skips them before it "
           "reads the text";
  }
  if (text.find('\n') != std::string_view::npos) {
    return "a text cannot hold a line feed: the add-on ends the text there";
  }
  if (text.find('\0') != std::string_view::npos) {
    return "a text cannot hold a NUL byte: the add-on ends the text there";
  }
  // size() counts bytes, not characters: an "é" in UTF-8 uses up two of them.
  if (text.size() > kArgumentSize - 1) {
    return fmt::format("a text holds at most 2,999 bytes; this one has {}", text.size());
  }
  return {};
}

// The link between a warning and its buttons is the wording of its message, so a change to the
// checker's phrases must be matched in this pattern.
std::optional<std::pair<int, int>> WarningButtons(const settings_check::Warning& warning) {
  // Each warning about buttons names the first of them; a missing number takes every later
  // entry with it.
  static const std::regex about(R"(button ([0-4])( and every later one)?)");
  std::smatch match;
  if (!std::regex_search(warning.message, match, about)) return std::nullopt;
  const int first = match[1].str()[0] - '0';
  // "button 2 and every later one" gives {2, 4}, and "button 2" alone gives {2, 2}; both ends are
  // included.
  return std::make_pair(first, match[2].matched ? kButtonCount - 1 : first);
}

// original_ must stay declared ahead of original_report_: the check reads the member, since `text`
// has been moved from by then.
SettingsDocument::SettingsDocument(std::string text, bool missing)
    : original_(std::move(text)),
      missing_(missing),
      original_report_(settings_check::Check(original_)) {
  for (int index = 0; index < kButtonCount; ++index) {
    ButtonState& state = buttons_[index];
    // Without a file the add-on leaves every button as it starts: doing nothing.
    state.read =
        missing_ ? ButtonValue{ACTION_NONE, {}} : ValueRead(original_report_.buttons[index]);
    state.wanted = state.read;
  }
  Compose();
}

SettingsDocument SettingsDocument::FromText(std::string text) {
  return SettingsDocument(std::move(text), false);
}

SettingsDocument SettingsDocument::Missing() {
  return SettingsDocument({}, true);
}

// `index` must be 0 to 4 and is not checked here. A value that cannot be written is still kept in
// `wanted`, with the reason in `problem`.
void SettingsDocument::Set(int index, ButtonValue wanted) {
  buttons_[index].wanted = std::move(wanted);
  Compose();
}

void SettingsDocument::Revert() {
  for (ButtonState& state : buttons_) state.wanted = state.read;
  Compose();
}

// Compares bytes, so a button set back to its old action, or a change that was refused, leaves
// nothing to save.
bool SettingsDocument::HasChanges() const {
  return missing_ ? !text_.empty() : text_ != original_;
}

// One button with a problem blocks saving, even when text() already holds the changes to the
// others.
bool SettingsDocument::CanSave() const {
  return HasChanges() &&
         std::all_of(buttons_.begin(), buttons_.end(),
                     [](const ButtonState& state) { return state.problem.empty(); });
}

void SettingsDocument::Compose() {
  std::array<ButtonValue, kButtonCount> values;
  std::array<bool, kButtonCount> changed{};
  for (int index = 0; index < kButtonCount; ++index) {
    ButtonState& state = buttons_[index];
    state.notes.clear();
    const bool differs = !SameAction(state.wanted, state.read);
    state.problem =
        differs && TakesArgument(state.wanted.code) ? TextProblem(state.wanted.text) : "";
    // A button with a problem goes in with its `read` value, so if its entry has to be written
    // anyway it keeps its present action.
    changed[index] = differs && state.problem.empty();
    values[index] = changed[index] ? state.wanted : state.read;
  }
  WrittenEntries written = WriteEntries(original_, original_report_, missing_, values, changed);
  text_ = std::move(written.text);
  report_ = settings_check::Check(text_);
  for (int index = 0; index < kButtonCount; ++index) {
    buttons_[index].notes = written.notes[index];
    // Clearing `changed` here keeps the specific reason from being overwritten by the general one
    // below.
    if (!written.refused[index].empty()) {
      buttons_[index].problem = written.refused[index];
      changed[index] = false;
    }
  }

  // The add-on must read back exactly what was meant, the unchanged buttons included; a change
  // that cannot be written without touching others is refused rather than written wrong.
  if (!Verified()) {
    // All changes are dropped together, because the comparison does not tell which of them
    // disturbed another button.
    for (int index = 0; index < kButtonCount; ++index) {
      if (!changed[index]) continue;
      buttons_[index].problem =
          "this change cannot be written without changing how the add-on reads other buttons";
      buttons_[index].notes.clear();
    }
    text_ = original_;
    report_ = original_report_;
  }
}

// Relies on Compose having set each `problem` already: a button with one is expected to read back
// as `read`, the others as `wanted`.
bool SettingsDocument::Verified() const {
  if (missing_ && text_.empty()) return true;
  for (int index = 0; index < kButtonCount; ++index) {
    const ButtonState& state = buttons_[index];
    const ButtonValue& expected = state.problem.empty() ? state.wanted : state.read;
    const settings_check::Button& got = report_.buttons[index];
    if (!SameAction(ValueRead(got), expected)) return false;
  }
  return true;
}

std::vector<settings_check::Warning> SettingsDocument::WarningsFor(int index) const {
  std::vector<settings_check::Warning> about;
  for (const settings_check::Warning& warning : report_.warnings) {
    const auto buttons = WarningButtons(warning);
    if (buttons && index >= buttons->first && index <= buttons->second) about.push_back(warning);
  }
  return about;
}

// The complement of WarningsFor: a warning is listed either here or under at least one button.
std::vector<settings_check::Warning> SettingsDocument::FileWarnings() const {
  std::vector<settings_check::Warning> about;
  for (const settings_check::Warning& warning : report_.warnings) {
    if (!WarningButtons(warning)) about.push_back(warning);
  }
  return about;
}

std::vector<std::string> SettingsDocument::FileNotes() const {
  if (!missing_) return {};
  return {HasChanges() ? "There is no settings file yet: saving makes one, with an entry for "
                         "each of the five buttons."
                       : "There is no settings file yet, so the add-on leaves every button doing "
                         "nothing."};
}

}  // namespace settings_model
