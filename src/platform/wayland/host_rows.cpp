// A Wayland compositor as where a run's input events go (--deliver wayland): its virtual pointer
// and keyboard, so that neither /dev/uinput nor a udev rule is needed.
#include <cstdlib>

#include "backend_table.h"
#include "layout_sources.h"
#include "notes.h"
#include "platform/wayland/WaylandSink.h"

namespace {

std::optional<std::string> NoWaylandDisplay() {
  const char* display = std::getenv("WAYLAND_DISPLAY");
  if (display != nullptr && *display != '\0') return std::nullopt;
  return "$WAYLAND_DISPLAY is not set";
}

// The compositor on $WAYLAND_DISPLAY; null, with one line saying why and what to do, when there is
// none or it offers no virtual input (not a wlroots compositor). The keymap it types with is the
// desktop's layout at start (layout_sources.h), said as a detail (-v); a character that layout
// lacks is a warning, and a compositor that goes away is said once. Cut, copy and paste go to a
// terminal, which takes them with Shift, when the desktop says one has the focus.
std::unique_ptr<platform::EventSink> OpenWaylandSink(const OpenContext& context,
                                                     std::string& error) {
  platform::wayland::WaylandSinkSettings settings;
  settings.delivery.focus_is_terminal = context.focus_is_terminal;
  settings.layout_sources = DesktopLayoutSources(LayoutPlaces::FromEnvironment());
  settings.layout_detail = [](const std::string& text) { notes::Detail(text); };
  settings.delivery.warn = [](const std::string& warning) { notes::Warning(warning); };
  settings.lost = [](const std::string& why) { notes::Warning(why); };
  return platform::wayland::WaylandSink::Open(std::move(settings), error);
}

}  // namespace

void AddBackendRows_wayland(BackendTables& tables) {
  // After uinput, before XTest: a Wayland session often has $DISPLAY too, for XWayland, whose
  // XTest reaches X clients alone.
  SinkRow sink;
  sink.name = "wayland";
  sink.help = "also to the Wayland compositor through its virtual pointer and keyboard";
  sink.auto_when = "when $WAYLAND_DISPLAY has a compositor with virtual input";
  sink.missing = NoWaylandDisplay;
  sink.open = OpenWaylandSink;
  sink.events_go =
      "their events delivered to the Wayland compositor through its virtual pointer and keyboard";
  sink.terminals = SinkRow::Terminals::kFromDesktop;
  tables.sinks.push_back(std::move(sink));
}
