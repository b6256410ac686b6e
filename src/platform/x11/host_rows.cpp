// The user's X session on $DISPLAY as the host offers it: as the desktop (--desktop x11) and as
// where the input events go (--deliver x11, through XTest). Either one in live mode also asks the
// server which modifier keys are held.
#include "backend_table.h"
#include "notes.h"
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11InputSink.h"
#include "platform/x11/X11Modifiers.h"

namespace {

// Null, with `error` saying why, when there is no X server or no EWMH window manager on it. Why a
// browser command pressed no key is a detail (-v).
std::unique_ptr<platform::desktop::DesktopBackend> OpenX11Desktop(const OpenContext& context,
                                                                  std::string& error) {
  platform::x11::X11Options options;
  options.browsers = context.browsers;
  options.terminals = context.terminals;
  options.detail = [](const std::string& text) { notes::Detail(text); };
  options.lost = context.lost;
  return platform::x11::X11Desktop::Open(options, error);
}

std::unique_ptr<platform::EventSink> OpenX11Sink(const OpenContext& context, std::string& error) {
  return platform::x11::X11InputSink::Open({"", context.terminals, context.lost}, error);
}

std::unique_ptr<platform::ModifierSource> OpenX11Modifiers(std::string& error) {
  return platform::x11::X11Modifiers::Open("", error);
}

// The desktop is the one OpenX11Desktop made.
std::function<bool()> FocusIsTerminal(platform::desktop::DesktopBackend& desktop) {
  auto& x11 = static_cast<platform::x11::X11Desktop&>(desktop);
  return [&x11] { return x11.FocusedWindowIsTerminal(); };
}

}  // namespace

void AddBackendRows_x11(BackendTables& tables) {
  DesktopRow desktop;
  desktop.name = "x11";
  desktop.help = "the X session on $DISPLAY";
  desktop.auto_when = "when $DISPLAY has an EWMH window manager";
  desktop.missing = backend_checks::NoDisplay;
  desktop.open = OpenX11Desktop;
  desktop.reached = "the X session";
  desktop.takes_browsers = true;
  desktop.focus_is_terminal = FocusIsTerminal;
  desktop.held_keys = OpenX11Modifiers;
  tables.desktops.push_back(std::move(desktop));

  SinkRow sink;
  sink.name = "x11";
  sink.help = "also into the X session on $DISPLAY through XTest";
  sink.auto_when = "when $DISPLAY has an X server";
  sink.missing = backend_checks::NoDisplay;
  sink.open = OpenX11Sink;
  sink.events_go = "their events delivered into the X session through XTest";
  sink.terminals = SinkRow::Terminals::kItself;
  sink.held_keys = OpenX11Modifiers;
  tables.sinks.push_back(std::move(sink));
}
