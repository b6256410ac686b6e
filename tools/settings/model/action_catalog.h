// The actions a button can have, in words and in groups, as the settings application lists them,
// and which of them take a text: the action codes of the settings file, seen from a person.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/SupportDefs.h"

namespace settings_model {

// What a button's text is to its action.
enum class TextKind {
  kNone,     // the action takes no text
  kTyped,    // typed as it stands (code 13)
  kCommand,  // a shell command line (code 8)
  kFile,     // the path of a file to launch (code 9)
};

struct ActionGroup {
  std::string_view name;
  std::vector<int32> codes;
};

// Every action the add-on has, each once, in the order a list shows them: mouse buttons,
// clipboard, keys, typed text, command, launch, workspaces, minimise, browser, media, nothing.
const std::vector<ActionGroup>& ActionGroups();

// The action of a code for a list or a screen reader, starting with a capital: "Type the text",
// "Browser back", "Nothing (code 3 is no action)".
std::string ActionLabel(int32 code);

TextKind TextKindOf(int32 code);

// What a text field is called for an action that takes one ("Text to type"); empty for none.
std::string_view TextFieldLabel(TextKind kind);

}  // namespace settings_model
