// The host's observer: every effect the add-on has becomes one record for the trace writer, which
// formats and writes it on its own thread.
#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "platform/control/Observer.h"
#include "trace/trace_writer.h"

namespace trace {

class TraceObserver final : public platform::Observer {
 public:
  explicit TraceObserver(TraceWriter& writer) : writer_(writer) {}

  // The last device the add-on registered; the host addresses its lifecycle calls to it.
  std::optional<platform::RegisteredDevice> RegisteredDevice() const;

  status_t DevicesRegistered(const std::vector<platform::RegisteredDevice>& devices) override;
  status_t MessageEnqueued(std::unique_ptr<BMessage> message) override;
  void FileWritten(std::string_view path, std::string_view bytes) override;
  void UsbConfigurationSet(std::string_view device, uint32 index, status_t result) override;
  void UsbControlTransfer(std::string_view device, const platform::ControlRequest& request,
                          status_t result) override;
  void ThreadStarted(thread_id id, std::string_view name, int32 priority) override;
  void ThreadEnded(thread_id id, std::string_view name) override;
  void ShellCommand(std::string_view command_line) override;
  void Launched(std::string_view path, status_t result) override;
  void WorkspaceActivated(int32 index) override;
  void TeamMinimized(const BRect& frame, team_id team, bool zoom) override;
  void MessageSent(std::string_view signature, const BMessage& message) override;

 private:
  TraceWriter& writer_;

  mutable std::mutex registered_mutex_;
  std::optional<platform::RegisteredDevice> registered_;
};

}  // namespace trace
