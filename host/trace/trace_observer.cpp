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
  for (const auto& device : devices) writer_.WriteLine(format_.Registered(device));
  return B_OK;
}

status_t TraceObserver::MessageEnqueued(std::unique_ptr<BMessage> message) {
  writer_.WriteLine(format_.Event(*message));
  return B_OK;
}

void TraceObserver::FileWritten(std::string_view path, std::string_view bytes) {
  writer_.WriteLine(format_.FileWritten(path, bytes));
}

void TraceObserver::UsbConfigurationSet(std::string_view device, uint32 index, status_t result) {
  writer_.WriteLine(format_.ConfigurationSet(device, index, result));
}

void TraceObserver::UsbControlTransfer(std::string_view device,
                                       const platform::ControlRequest& request, status_t result) {
  writer_.WriteLine(format_.ControlTransfer(device, request, result));
}

void TraceObserver::ThreadStarted(thread_id id, std::string_view name, int32 priority) {
  writer_.WriteLine(format_.ThreadStarted(id, name, priority));
}

void TraceObserver::ThreadEnded(thread_id id, std::string_view name) {
  writer_.WriteLine(format_.ThreadEnded(id, name));
}

void TraceObserver::ShellCommand(std::string_view command_line) {
  writer_.WriteLine(format_.ShellCommand(command_line));
}

void TraceObserver::Launched(std::string_view path, status_t result) {
  writer_.WriteLine(format_.Launched(path, result));
}

void TraceObserver::WorkspaceActivated(int32 index) {
  writer_.WriteLine(format_.WorkspaceActivated(index));
}

void TraceObserver::TeamMinimized(const BRect& frame, team_id team, bool zoom) {
  writer_.WriteLine(format_.TeamMinimized(frame, team, zoom));
}

void TraceObserver::MessageSent(std::string_view signature, const BMessage& message) {
  writer_.WriteLine(format_.MessageSent(signature, message));
}

}  // namespace trace
