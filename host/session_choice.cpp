#include "session_choice.h"

#include "session_settings.h"

namespace {

// `auto`'s candidates: the rows it tries, in the table's order, each passed over at once when the
// row says it cannot be had here.
template <typename Backend, typename Row>
std::vector<Candidate<Row, Backend>> AutoCandidates(const std::vector<Row>& rows,
                                                    const OpenContext& context) {
  std::vector<Candidate<Row, Backend>> candidates;
  for (const Row& row : rows) {
    if (row.auto_when == nullptr || !row.open) continue;
    candidates.push_back({&row, [&row, context](std::string& why) -> std::unique_ptr<Backend> {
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

// The row asked for: opened, or nothing to open. Not ok when it cannot be had.
template <typename Row, typename Backend>
bool OpenExplicit(const Row* row, const OpenContext& context, Choice<Row, Backend>& chosen,
                  std::string& error) {
  chosen = {row, nullptr, {}};
  if (row == nullptr) return false;  // `error` says why
  if (!row->open) return true;
  chosen.backend = row->open(context, error);
  return chosen.backend != nullptr;
}

}  // namespace

std::vector<DesktopCandidate> AutoDesktops(const OpenContext& context) {
  return AutoCandidates<platform::desktop::DesktopBackend>(DesktopRows(), context);
}

std::vector<SinkCandidate> AutoSinks(const OpenContext& context) {
  return AutoCandidates<platform::EventSink>(SinkRows(), context);
}

bool ChooseDesktop(const std::string& requested, const OpenContext& context, DesktopChoice& chosen,
                   std::string& error) {
  if (requested != kAutoChoice) {
    return OpenExplicit(FindDesktop(requested, error), context, chosen, error);
  }
  chosen = ChooseFirst(AutoDesktops(context), DesktopRows().front());
  return true;
}

bool ChooseSink(const std::string& requested, const OpenContext& context, SinkChoice& chosen,
                std::string& error) {
  if (requested != kAutoChoice)
    return OpenExplicit(FindSink(requested, error), context, chosen, error);
  chosen = ChooseFirst(AutoSinks(context), SinkRows().front());
  return true;
}
