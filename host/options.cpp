#include "options.h"

#include <iostream>

#include <fmt/format.h>
#include <CLI/CLI.hpp>

namespace {

constexpr const char* kDescription =
    "input_server: stands in for the input server. Loads the scrollwick add-on, runs a scenario "
    "script on a simulated USB bus, or drives the machine's own mice (--usb libusb or --usb "
    "evdev), and traces every effect the add-on has.";

constexpr const char* kFooter =
    R"(SCRIPT is a scenario script, - for standard input; without one the demo runs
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
message; with --format json one object a line, with a "kind" member. What the add-on
prints itself stays on standard output, in place when the trace goes there too.

Live mode (--usb libusb or --usb evdev): the add-on is loaded and started on the machine's
real mice, on the real clock, and traces until SIGINT or SIGTERM; no SCRIPT is taken (giving
one is a usage error). Either way the button actions of the settings file run: shell commands
and launches for real (unless --dry-run), the other actions on the host's simulated desktop,
where they are only traced (or on the X session with --desktop x11).
  --usb libusb: the USB bus. An accepted mouse is taken from the kernel's HID driver when its
    reader first needs it, so the desktop's pointer stops following it until it is given back
    on stop, removal or exit.
  --usb evdev: every mouse the kernel knows (USB, Bluetooth, receivers), read from its input
    device (/dev/input/event*). It only watches: the desktop keeps the mouse, its pointer moves
    and its clicks click as before, and the same clicks also run the add-on's actions. With
    --deliver x11 or uinput it takes each mouse the add-on reads away from the desktop instead
    (EVIOCGRAB), so that only the delivered events reach it, and gives it back on stop,
    removal or exit.
--record FILE writes the session as a scenario script that replays on the simulated bus:
input_server FILE. --list-devices prints each device the bus can open (its name,
vendor:product, endpoint 0 of interface 0) and exits; with the simulated bus, which has
nothing plugged in before a script runs, it prints none. README.md, "Real mice", says how to
give a user access to the mice (udev rules, the input group).

The X session (--desktop x11): the workspace, minimise, launch and browser buttons act on
the X session on $DISPLAY through its EWMH window manager; a script may then not set up the
simulated desktop. --browser CLASS names the browser's window class (repeatable; default:
common browsers). --deliver x11: besides the trace, the input events go into the X session
through XTest. README.md, "The X11 desktop", has every mapping.

Delivery (--deliver uinput): besides the trace, the pointer's motion, wheel and buttons and
the keystroke actions reach the desktop, X11, Wayland or the console, as a virtual input
device, "scrollwick virtual pointer", made through /dev/uinput at the start and removed at
the end; typed text follows the XKB layout (XKB_DEFAULT_LAYOUT and the like; US by
default). Works in live mode and with scripts. README.md, "Delivering events to the
desktop", says how to give a user access to /dev/uinput (udev rule) and how to keep the
desktop from accelerating the pointer again.

Exit status: 0 success; 1 the add-on cannot be loaded or lacks its entry point, libusb
or libudev cannot start, there is no X server or EWMH window manager for --desktop x11 or
--deliver x11, /dev/uinput cannot be used for --deliver uinput, or a step failed or a wait ran
out; 2 a bad option or a script error (SCRIPT:LINE: message).
Signals: SIGHUP sends Control(B_MOUSE_ACCELERATION_CHANGED), so the add-on re-reads its
settings file; SIGINT and SIGTERM stop and destroy the device and exit 0.)";

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv, std::ostream& out,
                             std::ostream& err) {
  CLI::App app(kDescription, "input_server");
  app.footer(kFooter);
  app.set_version_flag("--version", "input_server (scrollwick) 0.1.0");

  Options options;
  std::string script;
  std::string addon;
  std::string boot;
  std::string trace;
  std::string format = "text";
  std::string usb = "sim";
  std::string record;
  std::string desktop = "sim";
  std::string deliver = "trace";
  app.add_option("SCRIPT", script, "Scenario script to run, - for standard input")->type_name("");
  app.add_option("--addon", addon, "The add-on to load (default: scrollwick beside the host)")
      ->type_name("PATH");
  app.add_option("--boot", boot,
                 "Directory that stands for /boot, created if missing and kept (default: a "
                 "temporary directory, removed at exit)")
      ->type_name("DIR");
  app.add_option("--format", format, "Trace format")
      ->type_name("FORMAT")
      ->check(CLI::IsMember({"text", "json"}));
  app.add_option("--trace", trace, "Write the trace to FILE instead of standard output")
      ->type_name("FILE");
  app.add_flag("--dry-run", options.dry_run,
               "Trace shell commands and launches without running them");
  app.add_option("--usb", usb,
                 "The USB bus: sim, the simulated bus scripts drive (default); libusb, the "
                 "machine's own USB bus; or evdev, every mouse of the kernel's input devices, "
                 "only watched (live mode, no SCRIPT)")
      ->type_name("BUS")
      ->check(CLI::IsMember({"sim", "libusb", "evdev"}));
  app.add_flag(
      "--list-devices", options.list_devices,
      "Print every device the bus can open, with its IDs and endpoint 0 of interface 0, and exit");
  app.add_option("--record", record,
                 "Live mode: write the session to FILE as a scenario script that replays on the "
                 "simulated bus")
      ->type_name("FILE");
  app.add_option("--desktop", desktop,
                 "The desktop the actions reach: sim, the simulated one (default), or x11, the X "
                 "session on $DISPLAY")
      ->type_name("DESKTOP")
      ->check(CLI::IsMember({"sim", "x11"}));
  app.add_option("--browser", options.browsers,
                 "With --desktop x11: a window class taken for the browser; may be repeated "
                 "(default: common browsers)")
      ->type_name("CLASS");
  app.add_option("--deliver", deliver,
                 "Where input events go: trace, the trace only (default); x11, also into the X "
                 "session on $DISPLAY through XTest; or uinput, also to the desktop through the "
                 "virtual pointer \"scrollwick virtual pointer\"")
      ->type_name("SINK")
      ->check(CLI::IsMember({"trace", "x11", "uinput"}));

  try {
    app.parse(argc, argv);
    if (options.list_devices) {
      for (const char* other : {"SCRIPT", "--addon", "--boot", "--format", "--trace", "--dry-run",
                                "--record", "--desktop", "--browser", "--deliver"}) {
        if (app.count(other) != 0) {
          throw CLI::ValidationError(
              "--list-devices",
              fmt::format("lists the devices only: it takes --usb, not {}", other));
        }
      }
    }
    // Live mode has no script to run: the mice are real, and so is the clock.
    if (usb != "sim" && app.count("SCRIPT") != 0) {
      throw CLI::ValidationError(
          "SCRIPT",
          fmt::format(
              "a scenario script runs on the simulated bus; live mode (--usb {}) takes none", usb));
    }
    if (desktop != "x11" && app.count("--browser") != 0) {
      throw CLI::ValidationError("--browser",
                                 "names the browser of the X session: add --desktop x11");
    }
    if (usb == "sim" && app.count("--record") != 0) {
      throw CLI::ValidationError("--record",
                                 "records live mode only: add --usb libusb or --usb evdev");
    }
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error, out, err);
    return {std::nullopt, code == 0 ? kExitSuccess : kExitUsage};
  }

  auto given = [&](const char* name, const std::string& value) -> std::optional<std::string> {
    if (app.count(name) == 0) return std::nullopt;
    return value;
  };
  options.script = given("SCRIPT", script);
  options.addon = given("--addon", addon);
  options.boot = given("--boot", boot);
  options.trace = given("--trace", trace);
  options.format = format == "json" ? TraceFormatKind::kJson : TraceFormatKind::kText;
  options.usb = usb == "libusb"  ? UsbBackendKind::kLibusb
                : usb == "evdev" ? UsbBackendKind::kEvdev
                                 : UsbBackendKind::kSimulated;
  options.record = given("--record", record);
  options.desktop = desktop == "x11" ? DesktopKind::kX11 : DesktopKind::kSimulated;
  options.deliver = deliver == "x11"      ? DeliveryKind::kX11
                    : deliver == "uinput" ? DeliveryKind::kUinput
                                          : DeliveryKind::kTrace;
  return {options, kExitSuccess};
}
