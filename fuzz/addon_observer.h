// The whole-add-on fuzzer's observer: it checks every effect as it happens against what must always
// hold, and keeps count of the reader threads so the fuzzer can check that each one ended.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "platform/control/Observer.h"

namespace fuzzing {

class AddonObserver final : public platform::Observer {
 public:
  // `boot_directory` is the local directory that stands for /boot: every file the add-on writes
  // must lie inside it.
  explicit AddonObserver(std::string boot_directory) : boot_directory_(std::move(boot_directory)) {}

  status_t DevicesRegistered(const std::vector<platform::RegisteredDevice>& devices) override;
  status_t MessageEnqueued(std::unique_ptr<BMessage> message) override;
  void FileWritten(std::string_view path, std::string_view bytes) override;
  void UsbConfigurationSet(std::string_view device, uint32 index, status_t result) override;
  void UsbControlTransfer(std::string_view device, const platform::ControlRequest& request,
                          status_t result) override;
  void ThreadStarted(thread_id id, std::string_view name, int32 priority) override;
  void ThreadEnded(thread_id id, std::string_view name) override;
  void TeamMinimized(const BRect& frame, team_id team, bool zoom) override;
  void MessageSent(std::string_view signature, const BMessage& message) override;

  // Reader threads started and not yet ended.
  size_t RunningThreads() const;

 private:
  const std::string boot_directory_;
  mutable std::mutex mutex_;
  std::map<thread_id, std::string> running_;
};

// Names the fuzzer gives its simulated mice: "m0" to "m3".
std::string MouseName(int index);
inline constexpr int kMouseCount = 4;

}  // namespace fuzzing
