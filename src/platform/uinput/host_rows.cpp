// The desktop, whichever it is, as where a run's input events go (--deliver uinput): a virtual
// input device made through uinput.
#include "backend_table.h"
#include "layout_sources.h"
#include "notes.h"
#include "platform/uinput/UinputSink.h"

namespace {

// The virtual pointer, made through the context's node; null, with `error` naming the node, the
// reason and the fix, when that cannot be done, and nothing left set up. Warnings (a character the
// keyboard layout lacks, say) go to standard error; which layout it types in, and from where
// (layout_sources.h), is a detail (-v). Cut, copy and paste go to a terminal, which takes them
// with Shift, when the desktop says one has the focus.
std::unique_ptr<platform::EventSink> OpenUinputSink(const OpenContext& context,
                                                    std::string& error) {
  platform::uinput::UinputSettings settings;
  settings.node = context.uinput_node;
  settings.delivery.focus_is_terminal = context.focus_is_terminal;
  settings.layout_sources = DesktopLayoutSources(LayoutPlaces::FromEnvironment());
  settings.layout_detail = [](const std::string& text) { notes::Detail(text); };
  settings.delivery.warn = [](const std::string& warning) { notes::Warning(warning); };
  return platform::uinput::UinputSink::Open(std::move(settings), error);
}

}  // namespace

void AddBackendRows_uinput(BackendTables& tables) {
  // `auto` tries it first: the virtual pointer reaches every desktop.
  SinkRow sink;
  sink.name = "uinput";
  sink.help = "also to the desktop through the virtual pointer \"scrollwick virtual pointer\"";
  sink.auto_when = "when /dev/uinput can be used";
  sink.open = OpenUinputSink;
  sink.events_go = "their events delivered through the virtual pointer (uinput)";
  sink.terminals = SinkRow::Terminals::kFromDesktop;
  tables.sinks.push_back(std::move(sink));
}
