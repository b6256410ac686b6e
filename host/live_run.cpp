#include "live_run.h"

#include <optional>
#include <variant>

#include <fmt/format.h>

#include "file_text.h"
#include "live_boot.h"
#include "live_notes.h"
#include "notes.h"
#include "platform/InputServerDevice.h"
#include "platform/control/BootDirectory.h"
#include "preference_notes.h"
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

// The preferences file as the user finds it: in the boot directory, not under /boot.
std::string ShownPreferencesPath() {
  return platform::ResolvePath(preferences::kPreferencesPath)
      .value_or(preferences::kPreferencesPath);
}

}  // namespace

LiveRun::Result LiveRun::Run(const std::function<void()>& started) {
  std::string error;
  // Watched before the first read, so that no change between the two goes unseen.
  watch_ = PreferencesWatch::Start(
      preferences::kPreferencesPath, [this](const std::string& gone) { PreferencesChanged(gone); },
      error);
  if (!watch_) {
    notes::Note(
        fmt::format("{}; changes of {} take effect on SIGHUP only", error, ShownPreferencesPath()));
  }
  Result result;
  {
    std::lock_guard lock(lifecycle_mutex_);
    FollowPreferences(true, false);
    if (device_.Load(error)) {
      loaded_ = true;
      RecordSettingsFile();
      Record(script::CallDevice{script::DeviceCall::kLoad});
      if (watcher_ != nullptr) watcher_->SettingsRead(false);
      // The devices present are offered on this thread, so their plug lines come before "start".
      device_.Start();
      Record(script::CallDevice{script::DeviceCall::kStart});
    } else {
      result = {false, error};
    }
  }
  if (result.ok) {
    if (watcher_ != nullptr) watcher_->Started();
    if (started) started();
    std::unique_lock lock(cancel_mutex_);
    // Ended by a signal only: the mice are real, and a run lasts as long as the user wants.
    cancel_changed_.wait(lock, [this] { return canceled_; });
  }
  // Its callback takes the lifecycle lock, so it ends outside it.
  watch_.reset();
  if (!result.ok) return result;
  if (watcher_ != nullptr) watcher_->Stopping();
  std::lock_guard lock(lifecycle_mutex_);
  device_.Stop();
  Record(script::CallDevice{script::DeviceCall::kStop});
  device_.Unload();
  loaded_ = false;
  Record(script::CallDevice{script::DeviceCall::kUnload});
  return result;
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
  FollowPreferences(false, true);
  return true;
}

bool LiveRun::FollowPreferences(bool at_start, bool always_acceleration) {
  const preferences::FileRead read = preferences::ReadFile(preferences::kPreferencesPath);
  const preferences::Update update = preferences::Apply(told_, read, always_acceleration);
  told_ = update.values;
  preference_notes::NoteUpdate(update, read, ShownPreferencesPath(), at_start);
  bool acceleration = false;
  for (const script::Command& command : update.commands) {
    if (const auto* set = std::get_if<script::SetPreference>(&command)) {
      platform::SetPreference(preferences::PlatformPreference(set->which), *set->value);
      Record(command);
      continue;
    }
    // Before the load there is no device to tell: it asks for the values as it is created.
    const auto& notice = std::get<script::ControlDevice>(command);
    if (!loaded_) continue;
    if (notice.code == B_MOUSE_ACCELERATION_CHANGED) {
      // The add-on reads its settings file again on this notice; the replay must find it too.
      RecordSettingsFile();
      acceleration = true;
    }
    Record(command);
    device_.Control(notice.code);
    if (notice.code == B_MOUSE_ACCELERATION_CHANGED && watcher_ != nullptr) {
      watcher_->SettingsRead(true);
    }
  }
  {
    std::lock_guard lock(reads_mutex_);
    ++reads_;
  }
  reads_changed_.notify_all();
  return acceleration;
}

bool LiveRun::WaitPreferencesRead(unsigned count, std::chrono::milliseconds limit) {
  std::unique_lock lock(reads_mutex_);
  return reads_changed_.wait_for(lock, limit, [&] { return reads_ >= count; });
}

void LiveRun::PreferencesChanged(const std::string& gone) {
  if (!gone.empty()) {
    notes::Note(fmt::format("{}: {}; from now on only SIGHUP reads it again",
                            ShownPreferencesPath(), gone));
  }
  bool settings_reread;
  {
    std::lock_guard lock(lifecycle_mutex_);
    settings_reread = FollowPreferences(false, false);
  }
  const std::optional<std::string> boot = platform::BootDirectory();
  if (settings_reread && boot) live_notes::NoteSettings(*boot, true);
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
