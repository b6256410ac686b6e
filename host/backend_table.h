// The host's backends, one table each: the USB buses, the desktops and the event sinks. A row is
// the option's word, what the backend is (for the help), whether and when `auto` tries it, how to
// open it, and what the host needs to know of it besides. The command line, `auto`'s order, the
// session and its notes all read the rows: the host names a backend by its row (or the row's
// word), never by a list of its own.
//
// Each backend folder under src/platform/ registers its rows with a function of its own, which
// the build calls in the backends' order (src/platform/host_backend.cmake); a folder the build
// could not make (its library is missing) leaves only its word and why it is not there.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "device_verdict.h"
#include "host_bus.h"
#include "platform/EventSink.h"
#include "platform/control/Preferences.h"
#include "platform/desktop/DesktopBackend.h"
#include "platform/usb/Backend.h"

// What the desktops and the sinks are opened with.
struct OpenContext {
  std::vector<std::string> browsers;   // the browser's window classes; none: the default list
  std::vector<std::string> terminals;  // terminals' window classes besides the default list
  // Hears that the desktop's server went away, once for each connection (the desktop's, the
  // sink's), from inside the call that found out, on its thread.
  std::function<void(const std::string&)> lost;
  std::string uinput_node = "/dev/uinput";
  // Whether a terminal has the input focus, when the desktop in use can tell; for the sinks.
  std::function<bool()> focus_is_terminal;
};

template <typename Backend, typename Context>
struct BackendRow {
  const char* name = nullptr;  // the option's word
  const char* help = nullptr;  // what it is: "the X session on $DISPLAY"
  // When `auto` takes it ("when $DISPLAY has an EWMH window manager"), tried in the table's
  // order; null: `auto` never does.
  const char* auto_when = nullptr;
  // Why `auto` passes it over without trying (no $DISPLAY, say); empty, or nothing said: tried.
  std::function<std::optional<std::string>()> missing;
  // Null, with why, when it cannot be had here. Empty for what needs nothing opened (the
  // simulated bus and desktop, the trace alone): the first row, which scripts run with and
  // `auto` falls back to.
  std::function<std::unique_ptr<Backend>(const Context&, std::string& why)> open;
};

// The modifier keys held on the desktop's server, for live mode; null with why.
using ModifierOpener = std::function<std::unique_ptr<platform::ModifierSource>(std::string& why)>;

struct BusRow : BackendRow<platform::usb::Backend, LiveBusSettings> {
  bool live = false;  // the machine's own mice (live mode), not the simulated bus
  // Its mice are taken from the desktop whenever a sink delivers their events, which the desktop
  // would otherwise get twice.
  bool grabs_when_delivering = false;
  const char* device_word = "USB device";       // "no mouse", "no USB device"
  const char* node_prefix = "/dev/";            // where its devices' nodes are
  const char* permission_fix = kPermissionFix;  // what gives the user its devices
  // Live mode's note: where the mice are read ("the wheel mice on the USB bus (libusb), ...") and,
  // if it reads otherwise when the mice are not taken, how then.
  const char* reads = "the simulated bus";
  const char* reads_watched = nullptr;
  // What it means for this bus that nothing delivers the events, after why not.
  const char* without_sink = nullptr;
};

struct DesktopRow : BackendRow<platform::desktop::DesktopBackend, OpenContext> {
  const char* reached = "the simulated desktop";  // "the actions reach ..."
  bool takes_browsers = false;                    // --browser names its browser
  // Whether the focused window is a terminal, for a sink to choose the clipboard keys by; empty:
  // it cannot tell. Any thread, while `desktop` (which this row opened) lives.
  std::function<std::function<bool()>(platform::desktop::DesktopBackend& desktop)>
      focus_is_terminal;
  ModifierOpener held_keys;  // empty: live mode asks no server for held keys
};

struct SinkRow : BackendRow<platform::EventSink, OpenContext> {
  const char* events_go = "their events only traced";  // live mode's note
  // Where it learns that a window is a terminal: nowhere (no key it types reaches one), by the
  // window classes itself, or from the desktop's focus_is_terminal.
  enum class Terminals { kNever, kItself, kFromDesktop };
  Terminals terminals = Terminals::kNever;
  ModifierOpener held_keys;
};

// Whether the real mice are taken away from the desktop while they are read: when the bus says so,
// and only when the host delivers their events itself (the sink is not the trace alone).
inline bool GrabsMice(const BusRow& bus, const SinkRow& sink) {
  return bus.grabs_when_delivering && static_cast<bool>(sink.open);
}

// A word the build knows but could not make here, and why: "this input_server was built without
// libusb: --usb libusb is not there".
struct UnbuiltBackend {
  enum class Kind { kBus, kDesktop, kSink };
  Kind kind;
  const char* name;
  const char* why;
};

struct BackendTables {
  std::vector<BusRow> buses;
  std::vector<DesktopRow> desktops;
  std::vector<SinkRow> sinks;
  std::vector<UnbuiltBackend> unbuilt;
};

// Every backend's rows, registered once, in the backends' order.
const BackendTables& Backends();
inline const std::vector<BusRow>& BusRows() {
  return Backends().buses;
}
inline const std::vector<DesktopRow>& DesktopRows() {
  return Backends().desktops;
}
inline const std::vector<SinkRow>& SinkRows() {
  return Backends().sinks;
}

// What the build generates: each backend folder's row function, in the backends' order, and the
// words of those it could not make.
void AddBackendRows(BackendTables& tables);

template <typename Row>
const Row* RowNamed(const std::vector<Row>& rows, std::string_view name) {
  for (const Row& row : rows) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

// The row of `name`, or null with why not: not built here, or no such backend.
const BusRow* FindBus(std::string_view name, std::string& why);
const DesktopRow* FindDesktop(std::string_view name, std::string& why);
const SinkRow* FindSink(std::string_view name, std::string& why);

// Why a word of that kind is not there, if the build knows it.
std::optional<std::string> Unbuilt(UnbuiltBackend::Kind kind, std::string_view name);

// The option's words, in the table's order.
template <typename Row>
std::vector<std::string> RowNames(const std::vector<Row>& rows) {
  std::vector<std::string> names;
  for (const Row& row : rows) names.emplace_back(row.name);
  return names;
}

// "x11 when $DISPLAY has an EWMH window manager, then ...": what `auto` tries, in its order.
template <typename Row>
std::string AutoOrder(const std::vector<Row>& rows) {
  std::string order;
  for (const Row& row : rows) {
    if (row.auto_when == nullptr) continue;
    if (!order.empty()) order += ", then ";
    order += std::string(row.name) + " " + row.auto_when;
  }
  return order;
}

// The rows' own tests of the session, shared by the rows that need them.
namespace backend_checks {
// "$DISPLAY is not set", or nothing when it is.
std::optional<std::string> NoDisplay();
}  // namespace backend_checks
