// What one run of the host is asked to do: the add-on, the boot directory, the trace, and the
// backends by their rows' words (backend_table.h). The command line fills it (options.h); tests
// that start a session of their own fill it themselves.
#pragma once

#include <optional>
#include <string>
#include <vector>

enum class TraceFormatKind { kText, kJson };

// The desktop's and the sink's word for the first of the table's rows that can be had here.
inline constexpr const char* kAutoChoice = "auto";

struct SessionSettings {
  std::optional<std::string> addon_path;  // none: the add-on beside the host (or installed with it)
  std::optional<std::string> boot;        // none: a temporary directory, or live mode's own
  TraceFormatKind format = TraceFormatKind::kText;
  std::optional<std::string> trace_path;  // none: standard output
  // No trace at all (--trace none): nothing is formatted or written, and no writer thread runs.
  bool no_trace = false;
  bool dry_run = false;
  // The bus the add-on's USB Kit sees: the simulated one scripts drive, or the machine's own mice
  // ("live mode"), a bus row whose `live` is set.
  std::string usb = "sim";
  std::optional<std::string> record_path;  // live mode only
  // The desktop the add-on's actions reach and the sink its input events go to besides the trace,
  // or "auto": the first of the table's rows that can be had. Live mode's defaults are auto, a
  // script's the simulated desktop and the trace only, so that its trace is the same on every
  // machine.
  std::string desktop = "sim";
  std::vector<std::string> browsers;   // the X session's browser classes; none: the defaults
  std::vector<std::string> terminals;  // the X session's terminal classes besides the defaults
  std::string deliver = "trace";
  std::string uinput_node = "/dev/uinput";  // where the virtual pointer is made, with uinput
  // Where the media tools (clr, spctrl) are, to be copied into the boot directory; none: not
  // copied.
  std::optional<std::string> tool_directory;
  // evdev: take the mice the add-on reads away from the desktop (LiveBusSettings::grab) even
  // when nothing delivers their events; with a sink in use they are taken anyway.
  bool grab = false;
  // Live mode: the live service on the session bus (live_service.h), on the bus at
  // `service_bus` if one is given.
  bool service = false;
  std::optional<std::string> service_bus;
};
