#include "session_choice.h"

#include "backend_table.h"

namespace {

// `auto`'s candidates: the rows it tries, in the table's order, each passed over at once when the
// row says it cannot be had here.
template <typename Kind, typename Backend, typename Row>
std::vector<Candidate<Kind, Backend>> AutoCandidates(const std::vector<Row>& rows,
                                                     const OpenContext& context) {
  std::vector<Candidate<Kind, Backend>> candidates;
  for (const Row& row : rows) {
    if (row.auto_when == nullptr || !row.open) continue;
    candidates.push_back({row.kind, [&row, context](std::string& why) -> std::unique_ptr<Backend> {
                            if (row.missing) {
                              if (std::optional<std::string> missing = row.missing()) {
                                why = *missing;
                                return nullptr;
                              }
                            }
                            return row.open(context, why);
                          }});
  }
  return candidates;
}

// The row asked for by name: opened, or nothing to open. Not ok when it cannot be had.
template <typename Kind, typename Backend, typename Row>
bool OpenExplicit(const std::vector<Row>& rows, Kind kind, const OpenContext& context,
                  Choice<Kind, Backend>& chosen, std::string& error) {
  chosen = {kind, nullptr, {}};
  const Row* row = RowOf(rows, kind);
  if (row == nullptr || !row->open) return true;
  chosen.backend = row->open(context, error);
  return chosen.backend != nullptr;
}

template <typename Row, typename Kind>
const char* NameOf(const std::vector<Row>& rows, Kind kind) {
  const Row* row = RowOf(rows, kind);
  return row != nullptr ? row->name : "auto";
}

}  // namespace

const char* DesktopName(DesktopKind kind) {
  return NameOf(DesktopRows(), kind);
}

const char* DeliveryName(DeliveryKind kind) {
  return NameOf(SinkRows(), kind);
}

std::vector<DesktopCandidate> AutoDesktops(const XSessionSettings& x11) {
  return AutoCandidates<DesktopKind, platform::desktop::DesktopBackend>(DesktopRows(),
                                                                        OpenContext{x11, {}, {}});
}

std::vector<SinkCandidate> AutoSinks(const XSessionSettings& x11, const std::string& uinput_node,
                                     const std::function<bool()>& focus_is_terminal) {
  return AutoCandidates<DeliveryKind, platform::EventSink>(
      SinkRows(), OpenContext{x11, uinput_node, focus_is_terminal});
}

bool ChooseDesktop(DesktopKind requested, const XSessionSettings& x11, DesktopChoice& chosen,
                   std::string& error) {
  if (requested != DesktopKind::kAuto) {
    return OpenExplicit(DesktopRows(), requested, OpenContext{x11, {}, {}}, chosen, error);
  }
  chosen = ChooseFirst(AutoDesktops(x11), DesktopKind::kSimulated, DesktopName);
  return true;
}

bool ChooseSink(DeliveryKind requested, const XSessionSettings& x11, const std::string& uinput_node,
                const std::function<bool()>& focus_is_terminal, SinkChoice& chosen,
                std::string& error) {
  if (requested != DeliveryKind::kAuto) {
    return OpenExplicit(SinkRows(), requested, OpenContext{x11, uinput_node, focus_is_terminal},
                        chosen, error);
  }
  chosen = ChooseFirst(AutoSinks(x11, uinput_node, focus_is_terminal), DeliveryKind::kTrace,
                       DeliveryName);
  return true;
}
