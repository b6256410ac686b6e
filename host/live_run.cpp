#include "live_run.h"

#include <optional>

#include <fmt/format.h>

#include "platform/File.h"
#include "platform/InputServerDevice.h"
#include "script/commands.h"

namespace {

// Where the add-on reads its settings.
constexpr const char* kSettingsPath = "/boot/home/config/settings/intelliMouse";

// The file's bytes, or nothing when the add-on would find no file to read. Read as the add-on
// reads it, through the platform: never from outside the boot directory, and a folder is no file.
std::optional<std::string> ReadSettingsFile() {
  BFile file;
  if (file.SetTo(kSettingsPath, B_READ_ONLY) != B_OK) return std::nullopt;
  std::string content;
  char buffer[4096];
  for (;;) {
    const ssize_t count = file.Read(buffer, sizeof buffer);
    if (count <= 0) break;
    content.append(buffer, static_cast<size_t>(count));
  }
  return content;
}

}  // namespace

LiveRun::Result LiveRun::Run() {
  {
    std::lock_guard lock(lifecycle_mutex_);
    std::string error;
    if (!device_.Load(error)) return {false, error};
    loaded_ = true;
    RecordSettingsFile();
    Record(script::CallDevice{script::DeviceCall::kLoad});
    if (watcher_ != nullptr) watcher_->SettingsRead(false);
    // The devices present are offered on this thread, so their plug lines come before "start".
    device_.Start();
    Record(script::CallDevice{script::DeviceCall::kStart});
  }
  if (watcher_ != nullptr) watcher_->Started();
  {
    std::unique_lock lock(cancel_mutex_);
    // Ended by a signal only: the mice are real, and a run lasts as long as the user wants.
    cancel_changed_.wait(lock, [this] { return canceled_; });
  }
  if (watcher_ != nullptr) watcher_->Stopping();
  std::lock_guard lock(lifecycle_mutex_);
  device_.Stop();
  Record(script::CallDevice{script::DeviceCall::kStop});
  device_.Unload();
  loaded_ = false;
  Record(script::CallDevice{script::DeviceCall::kUnload});
  return {};
}

void LiveRun::Cancel() {
  {
    std::lock_guard lock(cancel_mutex_);
    canceled_ = true;
  }
  cancel_changed_.notify_all();
}

bool LiveRun::Canceled() const {
  std::lock_guard lock(cancel_mutex_);
  return canceled_;
}

bool LiveRun::RereadSettings() {
  std::lock_guard lock(lifecycle_mutex_);
  if (!loaded_) return false;
  RecordSettingsFile();
  Record(script::ControlDevice{static_cast<uint32>(B_MOUSE_ACCELERATION_CHANGED)});
  const bool controlled = device_.Control(B_MOUSE_ACCELERATION_CHANGED);
  if (watcher_ != nullptr) watcher_->SettingsRead(true);
  return controlled;
}

void LiveRun::Record(const script::Command& command) {
  if (recording_ != nullptr) recording_->WriteCommand(command);
}

void LiveRun::RecordSettingsFile() {
  if (recording_ == nullptr) return;
  const std::optional<std::string> content = ReadSettingsFile();
  // A file the live run did not have must not be found in the replay either.
  if (content) {
    Record(script::WriteFile{kSettingsPath, *content});
  } else {
    Record(script::RemoveFile{kSettingsPath});
  }
}
