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

  status_t MessageEnqueued(std::unique_ptr<BMessage> message) override;
  status_t Observe(const platform::Effect& effect) override;

  // Reader threads started and not yet ended.
  size_t RunningThreads() const;

 private:
  // One check for each kind of effect that has one.
  status_t DevicesRegistered(const std::vector<platform::RegisteredDevice>& devices);
  void FileWritten(std::string_view path, std::string_view bytes);
  void UsbConfigurationSet(std::string_view device, uint32 index, status_t result);
  void UsbControlTransfer(std::string_view device, const platform::ControlRequest& request,
                          status_t result);
  void ThreadStarted(thread_id id, std::string_view name, int32 priority);
  void ThreadEnded(thread_id id, std::string_view name);
  void TeamMinimized(const BRect& frame, team_id team, bool zoom);
  void MessageSent(std::string_view signature, const BMessage& message);

  const std::string boot_directory_;
  mutable std::mutex mutex_;
  std::map<thread_id, std::string> running_;
};

// Names the fuzzer gives its simulated mice: "m0" to "m3".
std::string MouseName(int index);
inline constexpr int kMouseCount = 4;

}  // namespace fuzzing
