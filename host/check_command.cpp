/*
 * Carries out the check command: works out which settings and preferences files are meant, has
 * them read and checked, and turns the findings into an exit status. RunCheck picks the files and
 * joins the results of CheckSettings and CheckPreferences. For the settings file, the listing and
 * warnings go to `out`, while a file that cannot be found or read is told on `err`. Quiet drops
 * the listing and the closing count, but not the settings warnings.
 */
#include "check_command.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string_view>

#include <unistd.h>

#include <fmt/format.h>

#include "file_text.h"
#include "live_boot.h"
#include "preferences_check.h"
#include "script/lexer.h"
#include "settings_check.h"

namespace {

constexpr std::string_view kBootPrefix = "/boot";

std::string Placement(const settings_check::Button& button) {
  if (!button.code_read) {
    return button.code_line == 0 ? "(no entry: taken as 0)"
                                 : fmt::format("(line {}: not read, taken as 0)", button.code_line);
  }
  if (!button.takes_text || button.text_line == 0 || button.text_line == button.code_line) {
    return fmt::format("(line {})", button.code_line);
  }
  return fmt::format("(line {}, text line {})", button.code_line, button.text_line);
}

// A path the add-on would look for in the boot directory.
bool IsBootPath(std::string_view path) {
  // The match must end at a whole path component: "/boot" and "/boot/home" pass, "/bootleg" does
  // not. Only the text is compared; no link or ".." is resolved.
  return path.starts_with(kBootPrefix) &&
         (path.size() == kBootPrefix.size() || path[kBootPrefix.size()] == '/');
}

// Returns kExitUsage when there is no file to check or it cannot be read, kExitFailure when there
// are warnings, and kExitSuccess otherwise.
int CheckSettings(const Options& options, std::ostream& out, std::ostream& err) {
  // The boot directory, for the settings file in it or a /boot FILE: --boot, else live mode's.
  const std::optional<std::filesystem::path> boot =
      options.session.boot ? std::optional<std::filesystem::path>(*options.session.boot)
                           : DefaultLiveBoot();
  const bool named = options.settings_file.has_value();
  // With no file named, the one in the boot directory is meant. "-" is not a /boot path, so
  // standard input can be checked without a boot directory.
  const bool in_boot = !named || IsBootPath(*options.settings_file);
  // The last branch of the reading below dereferences `boot` and relies on this return.
  if (in_boot && !boot) {
    err << (named ? fmt::format("input_server: {} is a /boot path, but there is no boot directory "
                                "to find it in: give --boot DIR (HOME is not set)\n",
                                *options.settings_file)
                  : std::string("input_server: no settings file to check: give FILE or --boot "
                                "DIR (HOME is not set)\n"));
    return kExitUsage;
  }

  std::string path;  // as the listing and the warnings name it
  std::string content;
  std::string error;
  if (named && *options.settings_file == "-") {
    path = "<stdin>";
    ReadSettingsStream(STDIN_FILENO, content, error);
  } else if (named && !in_boot) {
    // The user's own file, wherever it is; still only a regular one, and only so much of it.
    path = *options.settings_file;
    ReadSettingsFile(path, content, error);
  } else {
    // Read as the add-on reads it: a link never leads out of the boot directory.
    path = named ? *options.settings_file : SettingsFileIn(*boot).string();
    ReadBootSettingsFile(boot->string(), named ? *options.settings_file : kSettingsBootPath,
                         content, error);
  }
  // The readers' return values are not looked at: a text in `error` is the one sign of failure.
  if (!error.empty()) {
    err << fmt::format("input_server: cannot read the settings file {}: {}\n", path, error);
    // The hint is for a default file that does not exist; it would mislead about one that is there
    // but cannot be read, or one the user named.
    if (!named && !std::filesystem::exists(path)) {
      err << fmt::format(
          "input_server: live mode makes it on its first run (input_server live{}), with the "
          "three mouse buttons and browser back and forward; or write one: see "
          "scrollwick-settings(5)\n",
          options.session.boot ? " --boot " + *options.session.boot : "");
    }
    return kExitUsage;
  }

  const settings_check::Report report = settings_check::Check(content);
  if (options.verbosity != Verbosity::kQuiet) {
    out << path << '\n';
    for (int index = 0; index < kButtonCount; ++index) {
      const settings_check::Button& button = report.buttons[index];
      // The code is padded to three columns so that the words after it line up: 5 is printed with
      // two spaces behind it.
      std::string line = fmt::format("button {}  code {:<3} {}", index, button.code,
                                     settings_check::ActionWords(button.code));
      if (button.takes_text) line += " " + script::Quote(button.text);
      out << line << "  " << Placement(button) << '\n';
    }
  }
  // Printed even when quiet, since the warnings are the result. One with no line of its own (0)
  // names just the path; the others read like "path:12: warning: ...".
  for (const settings_check::Warning& warning : report.warnings) {
    if (warning.line > 0) {
      out << fmt::format("{}:{}: warning: {}\n", path, warning.line, warning.message);
    } else {
      out << fmt::format("{}: warning: {}\n", path, warning.message);
    }
  }
  if (options.verbosity != Verbosity::kQuiet) {
    out << (report.warnings.empty() ? std::string("no warnings\n")
                                    : fmt::format("{} warning{}\n", report.warnings.size(),
                                                  report.warnings.size() == 1 ? "" : "s"));
  }
  out.flush();
  // A warning alone makes the status a failure, so a script can rely on it without reading the
  // output.
  return report.warnings.empty() ? kExitSuccess : kExitFailure;
}

// The host's preferences file: the one named, or the boot directory's (which may be missing).
int CheckPreferences(const Options& options, std::ostream& out, std::ostream& err) {
  if (options.preferences_file) {
    return preferences_check::Check(*options.preferences_file,
                                    preferences::ReadLocalFile(*options.preferences_file), false,
                                    options.verbosity, out, err);
  }
  // Reached only when no file is named, so CheckSettings has already run with this same lookup and
  // printed the message about a missing boot directory.
  const std::optional<std::filesystem::path> boot =
      options.session.boot ? std::optional<std::filesystem::path>(*options.session.boot)
                           : DefaultLiveBoot();
  if (!boot) return kExitUsage;  // said already, for the settings file
  return preferences_check::Check(preferences::PreferencesFileIn(boot->string()),
                                  preferences::ReadFileInBoot(boot->string()), true,
                                  options.verbosity, out, err);
}

}  // namespace

int RunCheck(const Options& options, std::ostream& out, std::ostream& err) {
  // Files named are checked alone; without any, both files of the boot directory.
  const bool named = options.settings_file || options.preferences_file;
  int status = kExitSuccess;
  if (options.settings_file || !named) status = CheckSettings(options, out, err);
  // The second check runs whatever the first one found. The larger status wins, so a preferences
  // file without findings does not hide a problem in the settings; this needs the graver exit
  // codes to be the larger numbers.
  if (options.preferences_file || !named)
    status = std::max(status, CheckPreferences(options, out, err));
  return status;
}
