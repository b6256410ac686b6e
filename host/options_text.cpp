/*
 * Holds the wording for the host's command-line help as constant strings, with no logic. Each
 * constant points to a literal, so it lasts for the whole run and is never freed. The short
 * descriptions are adjacent literals joined into one line, while the footers are raw literals that
 * keep their line breaks. The text restates defaults and exit codes that are set elsewhere, so a
 * change there needs one here. Including the header matters too: its extern declarations give
 * these const pointers external linkage.
 */
#include "options_text.h"

namespace options_text {

// The pieces are joined with nothing between them, so each one but the last ends in a space;
// without it "a scenario " and "script" would run together.
const char* const kHostDescription =
    "input_server: stands in for the input server. Loads the scrollwick add-on, runs a scenario "
    "script on a simulated USB bus, or drives the machine's own mice (live), and traces "
    "every effect the add-on has. Without a command it runs SCRIPT, as `input_server run` does.";

// The text begins right after the opening parenthesis, so there is no blank first line, and the
// last line carries no newline of its own. The exit statuses restate kExitSuccess, kExitFailure
// and kExitUsage from options.h and have to change with them.
const char* const kHostFooter =
    R"(Commands: run [SCRIPT], replay RECORDING, live, devices, check [FILE]; each has its own
--help. The short form input_server [OPTIONS] [SCRIPT] is run; --usb evdev or --usb libusb
make it live, --list-devices makes it devices.

Live mode reads the kernel's mice (evdev), takes them from the desktop and delivers their
events through the virtual pointer (/dev/uinput) where it can be made, else only watches
them; the actions reach the X session when $DISPLAY has an EWMH window manager. It says
its choices at the start; -v says why. docs/user-guide.md, "Real mice", says how to give a user
access to the mice and to /dev/uinput (udev rules, the input group).

Exit status: 0 success; 1 the add-on, the bus, the X session or the virtual pointer
cannot be had, a step failed or a wait ran out, or (check) the settings file has warnings;
2 a bad option, a script error (SCRIPT:LINE: message), or a file that cannot be read.
Signals: SIGHUP makes the add-on re-read its settings file; SIGINT and SIGTERM stop and
destroy the device and exit 0.

The scenario language, the trace's kinds and every mapping: input_server(1), docs/reference.md.)";

// Being raw, the literal can hold the quotes around TEXT without escapes. A closing parenthesis
// directly followed by a quote would end it early.
const char* const kScriptFooter =
    R"(SCRIPT: one scenario command a line, checked whole before anything runs: load, start,
plug ID, report ID B0 B1 B2 B3, unplug ID, advance 200ms, file /boot/PATH "TEXT", ...;
without one the demo runs. input_server(1), SCENARIO SCRIPTS, lists every command.)";

const char* const kRunDescription =
    "Runs a scenario script on the simulated USB bus (- for standard input; without one, the "
    "demo) and traces every effect the add-on has.";

const char* const kReplayDescription =
    "Replays a session recorded with `live --record FILE` on the simulated bus: the same "
    "reports, on the virtual clock.";

const char* const kLiveDescription =
    "Drives the machine's own wheel mice, through the kernel's input devices (or --usb libusb, "
    "the USB bus), until SIGINT or SIGTERM: taken from the desktop and delivered through the "
    "virtual pointer where it can be made, else only watched; tracing every effect the add-on "
    "has.";

const char* const kLiveFooter =
    R"(Without --boot, live mode keeps its boot directory in $XDG_DATA_HOME/scrollwick/boot
(~/.local/share/scrollwick/boot). A boot directory without a settings file gets one: the
three mouse buttons, and browser back and forward on the side buttons. SIGHUP makes the
add-on re-read the settings file.)";

const char* const kDevicesDescription =
    "Lists the devices of the bus (the kernel's mice by default, or the machine's USB bus with "
    "--usb libusb): names, vendor:product, and whether the add-on would take each one or why "
    "not. Nothing is configured or taken from its driver.";

const char* const kDevicesFooter =
    R"(Each device: bus/address, vendor:product and its names; the endpoint the add-on would
read; and "taken", "not taken: WHY" or "cannot be opened: WHY" with a fix. A note on standard
error says when no device would be taken. Exit status: 0 listed, 1 libusb (or libudev for
evdev) cannot start.)";

const char* const kCheckDescription =
    "Reads a button settings file as the add-on does and prints the five buttons (code, "
    "action, text, the line each came from), with a warning for each trap it finds; and the "
    "host's preferences file (mouse speed, acceleration, click speed) the same way.";

// These statuses agree with what preferences_check::Check returns: 0 without problems, 1 with at
// least one, 2 when the file cannot be read.
const char* const kCheckFooter =
    R"(FILE defaults to home/config/settings/intelliMouse in the --boot directory, or in live
mode's own boot directory; without FILE or --preferences, that directory's preferences file
(home/config/settings/scrollwick-preferences) is checked too.
Exit status: 0 no warning, 1 warnings, 2 a file cannot be read.)";

}  // namespace options_text
