// The settings checker: the button settings file read by the add-on's own grammar, with where each
// entry came from and the traps a positional file sets (a typo that turns every later button into
// a primary button, a text taken from the next line, ...).
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "intelliDriver/action_codes.h"
#include "intelliDriver/settings_grammar.h"
#include "platform/SupportDefs.h"

namespace settings_check {

struct Button {
  int32 code = 0;
  bool code_read = false;  // false: the reader found no number and took 0
  int code_line = 0;       // where the number was, or where the reader stood; 0: past the end
  bool takes_text = false;
  std::string text;   // as the action gets it
  int text_line = 0;  // the text's first line; 0 when none was read
  // The entry's bytes in the file, for an editor that rewrites this entry alone.
  SettingsEntrySpan span;
};

struct Warning {
  int line = 0;     // 0: the file as a whole
  int button = -1;  // the button it is about; -1: none in particular
  std::string message;
};

struct Report {
  std::array<Button, kButtonCount> buttons;
  std::vector<Warning> warnings;
};

Report Check(std::string_view content);

// What a code does, in words: "type the text", "nothing (code 3 is no action)".
std::string ActionWords(int32 code);

// A code the add-on gives an action to (43, nothing, included).
bool IsKnownCode(int32 code);

}  // namespace settings_check
