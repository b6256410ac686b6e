// scrollwick-settings: sets up the five mouse buttons of the scrollwick add-on in a window.
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <gtkmm.h>

#include "settings_location.h"
#include "settings_window.h"

namespace {

constexpr const char* kUsage =
    "Usage: scrollwick-settings [--file FILE]\n"
    "Sets up the five buttons of the scrollwick add-on: what each does, in a window.\n"
    "\n"
    "  --file FILE  edit FILE instead of live mode's settings file\n"
    "               ($XDG_DATA_HOME/scrollwick/boot/home/config/settings/intelliMouse)\n"
    "  --help       show this and exit\n"
    "  --version    show the version and exit\n";

// Prints the reason to stderr and returns 2, which main passes on as the exit status, so a refusal
// can be told from the 0 of --help and --version.
int Refuse(const std::string& why) {
  std::fprintf(stderr, "scrollwick-settings: %s\n", why.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::filesystem::path> file;
  // Arguments are taken in order and the first decisive one ends the loop: an unknown argument
  // before --help is refused. When --file is given twice, the later one wins.
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index];
    if (argument == "--help" || argument == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argument == "--version") {
      std::printf("scrollwick-settings %s\n", SCROLLWICK_VERSION);
      return 0;
    }
    // The word after --file is taken whatever it looks like. As the last argument it has no such
    // word and falls through to the refusal below.
    if (argument == "--file" && index + 1 < argc) {
      file = argv[++index];
    } else if (argument.starts_with("--file=") && argument.size() > 7) {
      // The prefix "--file=" is 7 characters long, so "--file=a" has 8 and leaves "a"; with
      // nothing after the sign the size is exactly 7 and the argument is refused.
      file = std::string(argument.substr(7));
    } else if (argument == "--file" || argument == "--file=") {
      return Refuse("--file needs the settings file to edit, as in --file ~/my-settings");
    } else {
      return Refuse("unknown argument \"" + std::string(argument) + "\"; see --help");
    }
  }
  // Must be settled before the default is filled in, as afterwards a named file and live mode's
  // own look alike.
  const bool follow_live = !file;
  if (!file) file = settings_model::LiveSettingsFile();
  if (!file) {
    return Refuse(
        "cannot tell where live mode's settings file is (neither XDG_DATA_HOME nor HOME "
        "is set); name the file with --file FILE");
  }
  // Each start edits the file it was given, so one window does not stand in for another's.
  auto application =
      Gtk::Application::create("org.scrollwick.Settings", Gio::Application::Flags::NON_UNIQUE);
  // GTK gets no arguments of ours to parse.
  return application->make_window_and_run<settings_app::SettingsWindow>(1, argv, *file,
                                                                        follow_live);
}
