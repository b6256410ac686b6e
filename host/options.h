// The host's command line: the subcommands (run, replay, live, devices, check) and the short form
// `input_server [OPTIONS] [SCRIPT]`, which runs a script as it always has.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

enum class TraceFormatKind { kText, kJson };

// Which bus the add-on's USB Kit sees: the simulated one scripts drive, or the machine's own mice
// ("live mode"): through libusb, or through the kernel's input devices (evdev).
enum class UsbBackendKind { kSimulated, kLibusb, kEvdev };

inline bool IsLive(UsbBackendKind usb) {
  return usb != UsbBackendKind::kSimulated;
}

// The desktop the add-on's actions reach: the simulated one (scripts set it up), the user's X
// session on $DISPLAY, or whichever of those the session has (live mode's default).
enum class DesktopKind { kSimulated, kX11, kAuto };

// Where the add-on's input events go besides the trace: nowhere else, into the X session through
// XTest, to the desktop (whichever it is) through a uinput virtual pointer, to a Wayland
// compositor through its virtual pointer and keyboard, or the first of those that can be had here
// (live mode's default).
enum class DeliveryKind { kTrace, kX11, kUinput, kWayland, kAuto };

// Whether the real mice are taken away from the desktop while they are read: only evdev's, and
// only when the host delivers their events itself, which the desktop would otherwise get twice.
// `deliver` is the sink in use, not kAuto.
inline bool GrabsMice(UsbBackendKind usb, DeliveryKind deliver) {
  return usb == UsbBackendKind::kEvdev && deliver != DeliveryKind::kTrace;
}

enum class HostCommand {
  kRun,          // a scenario script on the simulated bus (run, replay, the short form)
  kLive,         // the machine's own mice until a signal
  kListDevices,  // what the bus offers, and whether the add-on would take each device
  kCheck,        // the settings file as the add-on reads it
};

// How much the host says on standard error besides errors: -q only errors, -v more notes.
enum class Verbosity { kQuiet, kNormal, kVerbose };

struct Options {
  HostCommand command = HostCommand::kRun;
  Verbosity verbosity = Verbosity::kNormal;
  std::optional<std::string> script;  // "-" is standard input; none runs the demo (simulated bus)
  std::optional<std::string> addon;   // none: the add-on beside the host (or installed with it)
  std::optional<std::string> boot;    // none: a temporary directory, or live mode's own
  TraceFormatKind format = TraceFormatKind::kText;
  std::optional<std::string> trace;  // none: standard output, unless no_trace
  bool no_trace = false;             // --trace none: no trace at all
  bool dry_run = false;
  UsbBackendKind usb = UsbBackendKind::kSimulated;
  bool list_devices = false;                 // command is kListDevices
  std::optional<std::string> record;         // live mode: write the session as a scenario script
  std::optional<std::string> settings_file;  // check: none is the boot directory's
  // check: a preferences file of the host's to check; with neither file, the boot directory's
  std::optional<std::string> preferences_file;
  // Live mode's defaults are kAuto, a script's the simulated desktop and the trace only, so that
  // its trace is the same on every machine.
  DesktopKind desktop = DesktopKind::kSimulated;
  std::vector<std::string> browsers;   // the X session's browser window classes
  std::vector<std::string> terminals;  // --terminal: terminals' window classes besides the defaults
  DeliveryKind deliver = DeliveryKind::kTrace;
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
