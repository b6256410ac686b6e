#include "live_run.h"

#include <optional>

#include <fmt/format.h>

#include "file_text.h"
#include "live_boot.h"
#include "notes.h"
#include "platform/InputServerDevice.h"
#include "platform/control/BootDirectory.h"
#include "script/commands.h"

namespace {

// The file's bytes, or nothing when the add-on would find no file to read. Read as the add-on
// reads it, never from outside the boot directory, but only a regular file (a FIFO's content
// was the add-on's to read); a file too large for any settings is recorded up to the bound.
std::optional<std::string> ReadSettingsFile() {
  const std::optional<std::string> boot = platform::BootDirectory();
  if (!boot) return std::nullopt;
  std::string content;
  std::string error;
  switch (ReadBootSettingsFile(*boot, kSettingsBootPath, content, error)) {
    case SettingsRead::kRead:
      return content;
    case SettingsRead::kNoFile:
    case SettingsRead::kNotRegular:  // what a FIFO gave the add-on is not the host's to take
      return std::nullopt;
    case SettingsRead::kTooLarge:
      notes::Note(
          fmt::format("the recording holds the first {} of the settings file only: it is {}",
                      kSettingsReadLimitWords, error));
      return content;
  }
  return std::nullopt;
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
    // The devices present are offered on this thread, so their plug lines come before "start".
    device_.Start();
    Record(script::CallDevice{script::DeviceCall::kStart});
  }
  {
    std::unique_lock lock(cancel_mutex_);
    // Ended by a signal only: the mice are real, and a run lasts as long as the user wants.
    cancel_changed_.wait(lock, [this] { return canceled_; });
  }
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
  return device_.Control(B_MOUSE_ACCELERATION_CHANGED);
}

void LiveRun::Record(const script::Command& command) {
  if (recording_ != nullptr) recording_->WriteCommand(command);
}

void LiveRun::RecordSettingsFile() {
  if (recording_ == nullptr) return;
  const std::optional<std::string> content = ReadSettingsFile();
  // A file the live run did not have must not be found in the replay either.
  if (content) {
    Record(script::WriteFile{kSettingsBootPath, *content});
  } else {
    Record(script::RemoveFile{kSettingsBootPath});
  }
}
