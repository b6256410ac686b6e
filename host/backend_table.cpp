/*
 * Builds the backend tables on first use and finds rows in them by the option's word. A word
 * without a row is looked up among the unbuilt ones, so the user hears why it is missing.
 */
#include "backend_table.h"

#include <cstdlib>

#include <fmt/format.h>

namespace {

// `why` is written only on failure: an unknown bus "foo" gives "there is no USB bus named foo".
template <typename Row>
const Row* Find(const std::vector<Row>& rows, UnbuiltBackend::Kind kind, const char* what,
                std::string_view name, std::string& why) {
  if (const Row* row = RowNamed(rows, name)) return row;
  const std::optional<std::string> unbuilt = Unbuilt(kind, name);
  why = unbuilt ? *unbuilt : fmt::format("there is no {} named {}", what, name);
  return nullptr;
}

}  // namespace

const BackendTables& Backends() {
  // Built once, even if threads race to the first call; a row function must not call Backends()
  // itself, as re-entering this initializer is undefined.
  static const BackendTables tables = [] {
    BackendTables rows;
    // The trace alone is the host's own: nothing to open, and where `auto` falls back to.
    SinkRow trace;
    trace.name = "trace";
    trace.help = "the trace only";
    // Goes in ahead of the registered rows, with `open` left empty, which GrabsMice reads as
    // nothing delivering events.
    rows.sinks.push_back(std::move(trace));
    AddBackendRows(rows);
    return rows;
  }();
  return tables;
}

std::optional<std::string> Unbuilt(UnbuiltBackend::Kind kind, std::string_view name) {
  for (const UnbuiltBackend& unbuilt : Backends().unbuilt) {
    // The kind must match too, since one word may name both a desktop and a sink.
    if (unbuilt.kind == kind && name == unbuilt.name) return std::string(unbuilt.why);
  }
  return std::nullopt;
}

const BusRow* FindBus(std::string_view name, std::string& why) {
  return Find(BusRows(), UnbuiltBackend::Kind::kBus, "USB bus", name, why);
}

const DesktopRow* FindDesktop(std::string_view name, std::string& why) {
  return Find(DesktopRows(), UnbuiltBackend::Kind::kDesktop, "desktop", name, why);
}

const SinkRow* FindSink(std::string_view name, std::string& why) {
  return Find(SinkRows(), UnbuiltBackend::Kind::kSink, "event sink", name, why);
}

namespace backend_checks {

std::optional<std::string> NoDisplay() {
  const char* display = std::getenv("DISPLAY");
  // An empty $DISPLAY counts as unset; no connection is tried here.
  if (display != nullptr && *display != '\0') return std::nullopt;
  return "$DISPLAY is not set";
}

}  // namespace backend_checks
