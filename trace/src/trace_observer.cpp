#include "trace/trace_observer.h"

#include <string>

namespace trace {
namespace {

namespace effect = platform::effect;

// Copies an effect, whose texts are valid only during the observer's call, into a record the
// writer owns. Effects whose aftermath the caller prints (a command's output, the browser search's
// line) are handed over with PostAndWait, so that their lines come first.
struct Copy {
  TraceWriter& writer;

  void operator()(const effect::Registration& e) const {
    for (const auto& device : e.devices) writer.Post(record::Registered{device});
  }
  void operator()(const effect::FileWrite& e) const {
    writer.Post(record::FileWritten{std::string(e.path), std::string(e.bytes)});
  }
  void operator()(const effect::UsbConfiguration& e) const {
    writer.Post(record::ConfigurationSet{std::string(e.device), e.index, e.result});
  }
  void operator()(const effect::UsbControl& e) const {
    writer.Post(record::ControlTransfer{std::string(e.device), e.request, e.result});
  }
  void operator()(const effect::ThreadStart& e) const {
    writer.Post(record::ThreadStarted{e.id, std::string(e.name), e.priority});
  }
  void operator()(const effect::ThreadEnd& e) const {
    writer.Post(record::ThreadEnded{e.id, std::string(e.name)});
  }
  // What the command prints comes after its line: the line is out before the command starts.
  void operator()(const effect::ShellCommand& e) const {
    writer.PostAndWait(record::ShellCommand{std::string(e.command_line)});
  }
  // The launch is reported once the program runs on its own, so its output may come first; what
  // the add-on does after the launch comes after the line.
  void operator()(const effect::Launch& e) const {
    writer.PostAndWait(record::Launched{std::string(e.path), e.result});
  }
  void operator()(const effect::WorkspaceActivation& e) const {
    writer.Post(record::WorkspaceActivated{e.index});
  }
  void operator()(const effect::Minimize& e) const {
    writer.Post(record::TeamMinimized{e.frame, e.team, e.zoom});
  }
  // The browser commands print a line of their own between the messages they send, so each
  // message is out before the add-on goes on.
  void operator()(const effect::MessageSend& e) const {
    writer.PostAndWait(
        record::MessageSent{std::string(e.signature), std::make_unique<BMessage>(e.message)});
  }
};

}  // namespace

status_t TraceObserver::MessageEnqueued(std::unique_ptr<BMessage> message) {
  writer_.Post(std::move(message));
  return B_OK;
}

status_t TraceObserver::Observe(const platform::Effect& effect) {
  RegistrationObserver::Observe(effect);
  std::visit(Copy{writer_}, effect);
  return B_OK;
}

}  // namespace trace
