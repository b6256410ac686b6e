#include "trace/trace_observer.h"

#include <type_traits>

namespace trace {
namespace {

namespace effect = platform::effect;

// Effects whose aftermath the caller prints are handed over with PostAndWait, so that their lines
// come first:
// - what a shell command prints comes after its line: the line is out before the command starts;
// - a launch is reported once the program runs on its own, so its output may come first, but what
//   the add-on does after the launch comes after the line;
// - the browser commands print a line of their own between the messages they send, so each
//   message is out before the add-on goes on.
template <typename Kind>
constexpr bool kWaitsForItsLine =
    std::is_same_v<Kind, effect::ShellCommand> || std::is_same_v<Kind, effect::Launch> ||
    std::is_same_v<Kind, effect::MessageSend>;

}  // namespace

status_t TraceObserver::MessageEnqueued(std::unique_ptr<BMessage> message) {
  writer_.Post(std::move(message));
  return B_OK;
}

status_t TraceObserver::Observe(const platform::Effect& effect) {
  RegistrationObserver::Observe(effect);
  // The effect's texts are valid only during this call; the record is a copy that owns them.
  const bool wait = std::visit(
      [](const auto& kind) { return kWaitsForItsLine<std::decay_t<decltype(kind)>>; }, effect);
  if (wait) {
    writer_.PostAndWait(Record(std::in_place_type<platform::Effect>, effect));
  } else {
    writer_.Post(Record(std::in_place_type<platform::Effect>, effect));
  }
  return B_OK;
}

}  // namespace trace
