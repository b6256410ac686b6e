/*
 * Holds the fixed facts about actions that the window is built from: how they are grouped, what
 * each is called and which of them take a text. It keeps no state beyond one table, and an
 * action's text kind leads on to the label of its text field.
 */
#include "action_catalog.h"

#include "intelliDriver/action_codes.h"
#include "settings_check.h"
#include "wording.h"

namespace settings_model {

// Built at the first call and kept for the whole run, so callers may hold on to the reference.
// Groups and actions stand in the order written here.
const std::vector<ActionGroup>& ActionGroups() {
  static const std::vector<ActionGroup> groups = {
      {"Mouse buttons", {ACTION_PRIMARY_BUTTON, ACTION_SECONDARY_BUTTON, ACTION_TERTIARY_BUTTON}},
      {"Clipboard", {ACTION_CUT, ACTION_COPY, ACTION_PASTE}},
      {"Keys", {ACTION_KEY_ENTER, ACTION_KEY_SPACE}},
      {"Typed text", {ACTION_TYPE_TEXT}},
      {"Command", {ACTION_RUN_COMMAND}},
      {"Launch", {ACTION_LAUNCH}},
      {"Workspaces", {ACTION_NEXT_WORKSPACE, ACTION_PREV_WORKSPACE}},
      {"Minimise", {ACTION_MINIMIZE_APP, ACTION_MINIMIZE_ALL}},
      {"Browser",
       {ACTION_BROWSER_BACK, ACTION_BROWSER_FORWARD, ACTION_BROWSER_RELOAD, ACTION_BROWSER_STOP,
        ACTION_BROWSER_HOME}},
      {"Media",
       {ACTION_CLR_PLAY, ACTION_CLR_PAUSE, ACTION_CLR_STOP, ACTION_CLR_NEXT, ACTION_CLR_PREV,
        ACTION_CLR_VOLUME_UP, ACTION_CLR_VOLUME_DOWN, ACTION_SPCTRL_PLAY, ACTION_SPCTRL_STOP,
        ACTION_SPCTRL_NEXT, ACTION_SPCTRL_PREV, ACTION_SPCTRL_MUTE, ACTION_SPCTRL_VOLUME_UP,
        ACTION_SPCTRL_VOLUME_DOWN}},
      {"Nothing", {ACTION_NONE}},
  };
  return groups;
}

std::string ActionLabel(int32 code) {
  // The checker's words, so that the application and `input_server check` say the same.
  return Capitalised(settings_check::ActionWords(code));
}

// Three actions carry a text; any other code, even an unknown one, gives kNone.
TextKind TextKindOf(int32 code) {
  switch (code) {
    case ACTION_TYPE_TEXT:
      return TextKind::kTyped;
    case ACTION_RUN_COMMAND:
      return TextKind::kCommand;
    case ACTION_LAUNCH:
      return TextKind::kFile;
    default:
      return TextKind::kNone;
  }
}

// The views point at string literals and so stay valid. kNone gives an empty view, as there is no
// field to label.
std::string_view TextFieldLabel(TextKind kind) {
  switch (kind) {
    case TextKind::kTyped:
      return "Text to type";
    case TextKind::kCommand:
      return "Command line";
    case TextKind::kFile:
      return "File to launch";
    case TextKind::kNone:
      break;
  }
  return {};
}

}  // namespace settings_model
