// An observer that keeps every effect, in order, for tests to look at.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Message.h"
#include "platform/control/Observer.h"

namespace testing_support {

class RecordingObserver : public platform::Observer {
 public:
  RecordingObserver();
  ~RecordingObserver() override;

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

  // Every effect as one line, in order: "register USB IntelliMouse type=0", "event '_MMV' ...",
  // "config m1 0 ok", "control m1 21 0b 1 0 0 ok", "thread+ USB intelliMouse #1 104", ...
  std::vector<std::string> Lines() const;
  // Only the lines that begin with `prefix`.
  std::vector<std::string> Lines(std::string_view prefix) const;
  // The enqueued messages, in order.
  std::vector<BMessage> Messages() const;
  std::vector<platform::RegisteredDevice> Registrations() const;
  // Blocks until at least `count` messages were enqueued; false if that took more than a few
  // seconds.
  bool WaitForMessages(size_t count) const;
  // Blocks until at least `count` lines begin with `prefix`; false after a few seconds without.
  bool WaitForLines(std::string_view prefix, size_t count = 1) const;
  void Clear();

  // What the next registration and enqueue return.
  void SetRegisterResult(status_t result);

 private:
  void Record(std::string line);

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> lines_;
  std::vector<BMessage> messages_;
  std::vector<platform::RegisteredDevice> registrations_;
  status_t register_result_ = B_OK;
};

// Installs a RecordingObserver for the scope of a test.
class ScopedRecorder {
 public:
  ScopedRecorder() { platform::SetObserver(&observer); }
  ~ScopedRecorder() { platform::SetObserver(nullptr); }
  RecordingObserver observer;
};

}  // namespace testing_support
