/*
 * Collects the focus test, the layout sources and the reporting callbacks for the Wayland sink and
 * opens it. Built without Wayland delivery, it gives the reason and null instead.
 */
#include "wayland_session.h"

#include "layout_sources.h"
#include "notes.h"

#ifdef SCROLLWICK_HAVE_WAYLAND_SINK
#include "platform/wayland/WaylandSink.h"
#endif

std::unique_ptr<platform::EventSink> OpenWaylandSink(std::function<bool()> focus_is_terminal,
                                                     std::string& error) {
#ifdef SCROLLWICK_HAVE_WAYLAND_SINK
  platform::wayland::WaylandSinkSettings settings;
  settings.delivery.focus_is_terminal = std::move(focus_is_terminal);
  settings.layout_sources = DesktopLayoutSources(LayoutPlaces::FromEnvironment());
  settings.layout_detail = [](const std::string& text) { notes::Detail(text); };
  settings.delivery.warn = [](const std::string& warning) { notes::Warning(warning); };
  // Losing the compositor is only reported here: this callback neither ends the run nor opens
  // another sink.
  settings.lost = [](const std::string& why) { notes::Warning(why); };
  // The settings are moved away, so everything has to be filled in before this call.
  return platform::wayland::WaylandSink::Open(std::move(settings), error);
#else
  (void)focus_is_terminal;
  error =
      "this input_server was built without Wayland delivery (it needs libwayland-client, "
      "wayland-scanner and libxkbcommon)";
  return nullptr;
#endif
}
