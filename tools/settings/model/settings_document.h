// A settings file open for editing: the five buttons as the add-on reads the file, what the user
// wants each to do instead, and the file's text with those wishes written in.
//
// The file is a person's as much as the application's: where a button is not changed, its bytes
// stay as they were, unusual spacing, a text on the line after its code and whatever follows the
// fifth entry included. A changed button rewrites only its own entry's bytes. What cannot be done
// that way is said: a text the add-on could not read back (a problem: that button keeps what the
// file says), or a change that touches more than the entry (a note: it is made, and said).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "intelliDriver/action_codes.h"
#include "settings_check.h"

namespace settings_model {

// What one button does: a code and, for the codes that take one, its text.
struct ButtonValue {
  int32 code = ACTION_NONE;
  std::string text;  // ignored for a code that takes no text
};

// The same action: the same code and, where the code takes a text, the same text.
bool SameAction(const ButtonValue& a, const ButtonValue& b);

struct ButtonState {
  ButtonValue read;    // what the add-on makes of the file as it was opened
  ButtonValue wanted;  // what the user chose
  // Why `wanted` cannot be written; the file then keeps what it says for this button.
  std::string problem;
  // What else writing `wanted` changes in the file.
  std::vector<std::string> notes;
};

class SettingsDocument {
 public:
  // The file's bytes as they were read.
  static SettingsDocument FromText(std::string text);
  // No file at all: the add-on then leaves every button doing nothing.
  static SettingsDocument Missing();

  bool missing() const { return missing_; }
  const std::string& original() const { return original_; }

  // The file with every change that can be written in it.
  const std::string& text() const { return text_; }
  // The checker's reading of text().
  const settings_check::Report& report() const { return report_; }

  const ButtonState& button(int index) const { return buttons_[index]; }
  void Set(int index, ButtonValue wanted);
  // Every button back to what the file says.
  void Revert();

  // text() differs from the file as it was opened.
  bool HasChanges() const;
  // There are changes, and every change the user made can be written.
  bool CanSave() const;

  // The checker's warnings about text() that concern a button, and those about the whole file.
  std::vector<settings_check::Warning> WarningsFor(int index) const;
  std::vector<settings_check::Warning> FileWarnings() const;
  // What holds for the file as a whole ("no settings file yet: ...").
  std::vector<std::string> FileNotes() const;

 private:
  SettingsDocument(std::string text, bool missing);
  void Compose();
  bool Verified() const;

  std::string original_;
  bool missing_ = false;
  settings_check::Report original_report_;
  std::array<ButtonState, kButtonCount> buttons_;
  std::string text_;
  settings_check::Report report_;
};

// Why `text` cannot be a button's text as the add-on reads it back; empty when it can.
std::string TextProblem(std::string_view text);

// The buttons, first and last, a checker warning is about; none for the file as a whole.
std::optional<std::pair<int, int>> WarningButtons(const settings_check::Warning& warning);

}  // namespace settings_model
