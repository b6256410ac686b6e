// The host's backends, one table each: the USB buses, the desktops and the event sinks. A row is
// the option's word, what the backend is (for the help), whether and when `auto` tries it, and how
// to open it. The command line's values and help, `auto`'s order and the session's opening all
// read the tables, so a new backend is a folder of its own and a row here.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host_bus.h"
#include "options.h"
#include "platform/EventSink.h"
#include "platform/desktop/DesktopBackend.h"
#include "platform/usb/Backend.h"
#include "x11_session.h"

// What the desktops and the sinks are opened with.
struct OpenContext {
  XSessionSettings x11;
  std::string uinput_node = "/dev/uinput";
  // Whether a terminal has the input focus, when the desktop in use can tell; for the sinks.
  std::function<bool()> focus_is_terminal;
};

template <typename Kind, typename Backend, typename Context>
struct BackendRow {
  Kind kind;
  const char* name;  // the option's word
  const char* help;  // what it is: "the X session on $DISPLAY"
  // When `auto` takes it ("when $DISPLAY has an EWMH window manager"), tried in the table's
  // order; null: `auto` never does.
  const char* auto_when;
  // Why `auto` passes it over without trying (no $DISPLAY, say); empty, or nothing said: tried.
  std::function<std::optional<std::string>()> missing;
  // Null, with why, when it cannot be had here. Empty for what needs nothing opened (the
  // simulated desktop, the trace alone), which `auto` falls back to.
  std::function<std::unique_ptr<Backend>(const Context&, std::string& why)> open;
};

using DesktopRow = BackendRow<DesktopKind, platform::desktop::DesktopBackend, OpenContext>;
using SinkRow = BackendRow<DeliveryKind, platform::EventSink, OpenContext>;
using BusRow = BackendRow<UsbBackendKind, platform::usb::Backend, LiveBusSettings>;

const std::vector<DesktopRow>& DesktopRows();
const std::vector<SinkRow>& SinkRows();
const std::vector<BusRow>& BusRows();

template <typename Row>
const Row* RowNamed(const std::vector<Row>& rows, std::string_view name) {
  for (const Row& row : rows) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

template <typename Row, typename Kind>
const Row* RowOf(const std::vector<Row>& rows, Kind kind) {
  for (const Row& row : rows) {
    if (row.kind == kind) return &row;
  }
  return nullptr;
}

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
