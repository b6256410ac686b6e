// The host's command line: the subcommands (run, replay, live, devices, check) and the short form
// `input_server [OPTIONS] [SCRIPT]`, which runs a script as it always has.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "session_settings.h"

enum class HostCommand {
  kRun,          // a scenario script on the simulated bus (run, replay, the short form)
  kLive,         // the machine's own mice until a signal
  kListDevices,  // what the bus offers, and whether the add-on would take each device
  kCheck,        // the settings file as the add-on reads it
};

// How much the host says on standard error besides errors: -q only errors, -v more notes.
enum class Verbosity { kQuiet, kNormal, kVerbose };

// The command line: which command, how much it says, and what only a command reads besides the
// session's own settings.
struct Options {
  HostCommand command = HostCommand::kRun;
  Verbosity verbosity = Verbosity::kNormal;
  std::optional<std::string> script;  // "-" is standard input; none runs the demo (simulated bus)
  bool list_devices = false;          // command is kListDevices
  std::optional<std::string> settings_file;  // check: none is the boot directory's
  // check: a preferences file of the host's to check; with neither file, the boot directory's
  std::optional<std::string> preferences_file;
  SessionSettings session;  // for run, replay and live; devices reads its usb and format
};

struct CommandLine {
  std::optional<Options> options;  // none: exit with `exit_code` (help, version or a bad option)
  int exit_code = 0;
};

// Help and version go to `out`, complaints to `err`.
CommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                             std::ostream& err);

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;  // the add-on or the real bus, a run that could not go on,
                                        // or a settings file with warnings
inline constexpr int kExitUsage = 2;    // a bad option, a script error, an unreadable file
