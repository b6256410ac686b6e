#include "trace/trace_observer.h"

namespace trace {

std::optional<platform::RegisteredDevice> TraceObserver::RegisteredDevice() const {
  std::lock_guard lock(registered_mutex_);
  return registered_;
}

status_t TraceObserver::DevicesRegistered(const std::vector<platform::RegisteredDevice>& devices) {
  if (!devices.empty()) {
    std::lock_guard lock(registered_mutex_);
    registered_ = devices.back();
  }
  for (const auto& device : devices) writer_.Post(record::Registered{device});
  return B_OK;
}

status_t TraceObserver::MessageEnqueued(std::unique_ptr<BMessage> message) {
  writer_.Post(std::move(message));
  return B_OK;
}

void TraceObserver::FileWritten(std::string_view path, std::string_view bytes) {
  writer_.Post(record::FileWritten{std::string(path), std::string(bytes)});
}

void TraceObserver::UsbConfigurationSet(std::string_view device, uint32 index, status_t result) {
  writer_.Post(record::ConfigurationSet{std::string(device), index, result});
}

void TraceObserver::UsbControlTransfer(std::string_view device,
                                       const platform::ControlRequest& request, status_t result) {
  writer_.Post(record::ControlTransfer{std::string(device), request, result});
}

void TraceObserver::ThreadStarted(thread_id id, std::string_view name, int32 priority) {
  writer_.Post(record::ThreadStarted{id, std::string(name), priority});
}

void TraceObserver::ThreadEnded(thread_id id, std::string_view name) {
  writer_.Post(record::ThreadEnded{id, std::string(name)});
}

// What the command prints comes after its line: the line is out before the command starts.
void TraceObserver::ShellCommand(std::string_view command_line) {
  writer_.PostAndWait(record::ShellCommand{std::string(command_line)});
}

// The launch is reported once the program runs on its own, so its output may come first; what the
// add-on does after the launch comes after the line.
void TraceObserver::Launched(std::string_view path, status_t result) {
  writer_.PostAndWait(record::Launched{std::string(path), result});
}

void TraceObserver::WorkspaceActivated(int32 index) {
  writer_.Post(record::WorkspaceActivated{index});
}

void TraceObserver::TeamMinimized(const BRect& frame, team_id team, bool zoom) {
  writer_.Post(record::TeamMinimized{frame, team, zoom});
}

// The browser commands print a line of their own between the messages they send, so each message
// is out before the add-on goes on.
void TraceObserver::MessageSent(std::string_view signature, const BMessage& message) {
  writer_.PostAndWait(
      record::MessageSent{std::string(signature), std::make_unique<BMessage>(message)});
}

}  // namespace trace
