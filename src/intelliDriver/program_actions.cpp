// A button that starts something: the user's command line, or the file at the user's path.
#include "intelliDriver/press_actions.h"
#include "platform/desktop/Entry.h"
#include "platform/desktop/Roster.h"
#include "platform/desktop/Shell.h"

namespace press_actions {

void RunCommand(const char* text) {
  // The text is the user's own command line, so the shell gets it exactly as stored. The exit
  // status tells the user nothing a button could show.
  platform::RunShellCommand(text);
}

void LaunchFile(const char* text) {
  // Only ever a path: a link at its end is launched as the link, and no shell reads the text.
  BEntry entry(text, false);
  entry_ref ref;
  entry.GetRef(&ref);
  be_roster->Launch(&ref, nullptr, nullptr);
}

}  // namespace press_actions
