#include "options_text.h"

namespace options_text {

const char* const kHostDescription =
    "input_server: stands in for the input server. Loads the scrollwick add-on, runs a scenario "
    "script on a simulated USB bus, or drives the machine's own mice (live), and traces "
    "every effect the add-on has. Without a command it runs SCRIPT, as `input_server run` does.";

const char* const kHostFooter =
    R"(Commands: run [SCRIPT], replay RECORDING, live, devices, check [FILE]; each has its own
--help. The short form input_server [OPTIONS] [SCRIPT] is run, and takes the options of old:
--usb libusb and --usb evdev are live, --list-devices is devices.

SCRIPT is a scenario script, - for standard input; without one the demo runs
(demo.scenario beside the host). The whole script is checked before anything runs.

Scenario script: one command a line; # starts a comment outside a quoted word. A word in
double quotes may hold blanks and the escapes \\ \" \n \r \t \0 \xHH. Numbers are decimal
or 0x hex and may be negative; a duration is a number with us, ms or s.
  pref click_speed|mouse_speed|mouse_accel VALUE|fail   modifiers MASK   advance DURATION
  file /boot/PATH "CONTENT"   remove /boot/PATH
  workspaces COUNT CURRENT   app TEAM "SIGNATURE"   quit TEAM   active TEAM|none
  window TEAM "NAME" L T R B   script-window TEAM "TITLE" L T R B [noresult|noreply]
  load   start   stop   shutdown   control CODE   unload
  plug ID [vendor=V] [init=fail] [config=none|fail] [interface=none] [endpoint=none]
          [type=interrupt|bulk] [dir=in|out] [packet=N] [control=fail]
  unplug ID   report ID B0 [B1 B2 B3] [nowait]   fail ID [COUNT] [nowait]   sync [ID]
  sleep DURATION
Report bytes are hex (buttons, X, Y, wheel). The script's clock is virtual: it starts at 0
and moves only by advance. Waits for the roster and the readers are bounded (5 s).
README.md, "Host and scenario scripts", has the whole reference.

Trace kinds: register, event, usb, thread, log, system, launch, workspace, minimize,
message, output; with --format json one object a line, with a "kind" member, and every
other line on standard output (the add-on's own, a shell command's) an "output" record.

Live mode (live, or --usb libusb or --usb evdev): the add-on is loaded and started on the
machine's real mice, on the real clock, and traces until SIGINT or SIGTERM; no SCRIPT is
taken (giving one is a usage error).
  --usb libusb (live's default): the USB bus. An accepted mouse is taken from the kernel's
    HID driver when its reader first needs it, so the desktop's pointer stops following it
    until it is given back on stop, removal or exit.
  --usb evdev: every mouse the kernel knows (USB, Bluetooth, receivers), read from its input
    device (/dev/input/event*). It only watches: the desktop keeps the mouse, its pointer moves
    and its clicks click as before, and the same clicks also run the add-on's actions. With
    --deliver x11 or uinput it takes each mouse the add-on reads away from the desktop instead
    (EVIOCGRAB), so that only the delivered events reach it, and gives it back on stop,
    removal or exit.
--record FILE writes the
session as a scenario script that replays on the simulated bus: input_server replay FILE.
--list-devices prints each device the bus offers and whether the add-on would take it;
with the simulated bus, which has nothing plugged in before a script runs, it prints none.
README.md, "Real mice", says how to give a user access to the mice (udev rules, the
input group).

The X session (--desktop x11): the workspace, minimise, launch and browser buttons act on
the X session on $DISPLAY through its EWMH window manager; a script may then not set up the
simulated desktop. --browser CLASS names the browser's window class (repeatable; default:
common browsers). --deliver x11: besides the trace, the input events go into the X session
through XTest. Cut, copy and paste reach a terminal as Ctrl+Shift+X, C and V (with --deliver
x11, or --deliver uinput with --desktop x11); --terminal CLASS adds a terminal's window class
to the common ones (repeatable). README.md, "The X11 desktop", has every mapping.

Delivery (--deliver uinput): besides the trace, the pointer's motion, wheel and buttons and
the keystroke actions reach the desktop, X11, Wayland or the console, as a virtual input
device, "scrollwick virtual pointer", made through /dev/uinput at the start and removed at
the end; typed text follows the XKB layout (XKB_DEFAULT_LAYOUT and the like; US by
default). Works in live mode and with scripts. README.md, "Delivering events to the
desktop", says how to give a user access to /dev/uinput (udev rule) and how to keep the
desktop from accelerating the pointer again.

Exit status: 0 success; 1 the add-on cannot be loaded or lacks its entry point, libusb
or libudev cannot start, there is no X server or EWMH window manager for --desktop x11 or --deliver
x11, /dev/uinput cannot be used for --deliver uinput, a step failed or a wait ran out, or
(check) the settings file has warnings;
2 a bad option, a script error (SCRIPT:LINE: message), or a file that cannot be read.
Signals: SIGHUP sends Control(B_MOUSE_ACCELERATION_CHANGED), so the add-on re-reads its
settings file; SIGINT and SIGTERM stop and destroy the device and exit 0.)";

const char* const kRunDescription =
    "Runs a scenario script on the simulated USB bus (- for standard input; without one, the "
    "demo) and traces every effect the add-on has.";

const char* const kReplayDescription =
    "Replays a session recorded with `live --record FILE` on the simulated bus: the same "
    "reports, on the virtual clock.";

const char* const kLiveDescription =
    "Drives the machine's own wheel mice, through libusb or (--usb evdev) the kernel's input "
    "devices, until SIGINT or SIGTERM, tracing every effect the add-on has.";

const char* const kLiveFooter =
    R"(Without --boot, live mode keeps its boot directory in $XDG_DATA_HOME/scrollwick/boot
(~/.local/share/scrollwick/boot), made on first use with a settings file that keeps every
button a mouse button. SIGHUP makes the add-on re-read the settings file.)";

const char* const kDevicesDescription =
    "Lists the devices of the bus (the machine's own USB bus by default, or the kernel's mice "
    "with --usb evdev): names, vendor:product, "
    "and whether the add-on would take each one or why not. Nothing is configured or taken "
    "from its driver.";

const char* const kDevicesFooter =
    R"(Each device: bus/address, vendor:product and its names; the endpoint the add-on would
read; and "taken", "not taken: WHY" or "cannot be opened: WHY" with a fix. A note on standard
error says when no device would be taken. Exit status: 0 listed, 1 libusb (or libudev for
evdev) cannot start.)";

const char* const kCheckDescription =
    "Reads a button settings file as the add-on does and prints the five buttons (code, "
    "action, text, the line each came from), with a warning for each trap it finds.";

const char* const kCheckFooter =
    R"(FILE defaults to home/config/settings/intelliMouse in the --boot directory, or in live
mode's own boot directory. Exit status: 0 no warning, 1 warnings, 2 the file cannot be read.)";

}  // namespace options_text
