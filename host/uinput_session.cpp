/*
 * Collects what the uinput sink needs, the device node, the focus test, the layout sources and the
 * two reporting callbacks, and opens it. Built without uinput, it gives the reason and null
 * instead.
 */
#include "uinput_session.h"

#include "layout_sources.h"
#include "notes.h"

#ifdef SCROLLWICK_HAVE_UINPUT
#include "platform/uinput/UinputSink.h"
#endif

std::unique_ptr<platform::EventSink> OpenUinputSink(const std::string& node,
                                                    std::function<bool()> focus_is_terminal,
                                                    std::string& error) {
#ifdef SCROLLWICK_HAVE_UINPUT
  platform::uinput::UinputSettings settings;
  settings.node = node;
  // Moved, not copied, and passed on even when empty, which stands for no terminal test.
  settings.delivery.focus_is_terminal = std::move(focus_is_terminal);
  settings.layout_sources = DesktopLayoutSources(LayoutPlaces::FromEnvironment());
  settings.layout_detail = [](const std::string& text) { notes::Detail(text); };
  // Warnings and layout details go through separate callbacks, so a missing character is reported
  // at a different level from the choice of layout.
  settings.delivery.warn = [](const std::string& warning) { notes::Warning(warning); };
  return platform::uinput::UinputSink::Open(std::move(settings), error);
#else
  (void)node;
  (void)focus_is_terminal;
  error =
      "this input_server was built without uinput delivery (it needs libevdev and libxkbcommon)";
  return nullptr;
#endif
}
