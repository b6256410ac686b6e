#include "live_run.h"

#include <algorithm>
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
  std::unique_ptr<DesktopFollower> retired;
  {
    std::lock_guard lock(lifecycle_mutex_);
    FollowPreferences(Occasion::kStart, retired);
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
  // Their callbacks take the lifecycle lock, so they end outside it.
  watch_.reset();
  {
    std::lock_guard lock(lifecycle_mutex_);
    following_ended_ = true;
    retired = std::move(follower_);
  }
  retired.reset();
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
  std::unique_ptr<DesktopFollower> retired;  // ended after the lock is let go
  std::lock_guard lock(lifecycle_mutex_);
  if (!loaded_) return false;
  FollowPreferences(Occasion::kHangUp, retired);
  return true;
}

bool LiveRun::FollowPreferences(Occasion occasion, std::unique_ptr<DesktopFollower>& retired) {
  const preferences::FileRead read = preferences::ReadFile(preferences::kPreferencesPath);
  preferences::ParsedFile file = preferences::LayerOf(read);
  // A choice that cannot be used keeps the one before, as a value does.
  preferences::Follow asked = follow_;
  if (file.follow.kind == preferences::Given::Kind::kValue) asked = file.follow.value;
  if (file.follow.kind == preferences::Given::Kind::kAbsent) asked = preferences::Follow::kNone;
  if (occasion == Occasion::kStart || asked != follow_) {
    retired = ChangeFollow(asked);
  } else if (occasion == Occasion::kHangUp && follower_) {
    // The X server announces no change of its pointer control: a hang-up is when it is read.
    desktop_ = follower_->Read();
    NoteReading(*desktop_);
  }
  const preferences::Update update = preferences::Apply(
      told_, file, desktop_ ? &*desktop_ : nullptr, occasion == Occasion::kHangUp);
  file.problems.clear();
  file_ = std::move(file);
  return Tell(update, occasion == Occasion::kStart,
              read.kind == preferences::FileRead::Kind::kMissing);
}

std::unique_ptr<DesktopFollower> LiveRun::ChangeFollow(preferences::Follow asked) {
  std::unique_ptr<DesktopFollower> before = std::move(follower_);
  ++follower_generation_;
  follow_ = asked;
  following_ = preferences::Follow::kNone;
  desktop_.reset();
  desktop_notes_.clear();
  if (following_ended_ || asked == preferences::Follow::kNone) return before;
  const preferences::FollowResolved resolved = preferences::ResolveFollow(asked);
  const std::string why = resolved.why.empty() ? "" : fmt::format(" ({})", resolved.why);
  if (resolved.desktop == preferences::Follow::kNone) {
    notes::Note(fmt::format("follow auto: no desktop to follow{}", why));
    return before;
  }
  std::vector<std::string> watch_notes;
  std::string error;
  const unsigned generation = follower_generation_;
  follower_ = FollowDesktop(
      resolved.desktop,
      [this, generation](preferences::DesktopReading reading) {
        DesktopChanged(generation, std::move(reading));
      },
      watch_notes, error);
  const char* const desktop = preferences::DesktopName(resolved.desktop);
  if (!follower_) {
    notes::Note(fmt::format("cannot follow {}{}: {}", desktop, why, error));
    return before;
  }
  following_ = resolved.desktop;
  notes::Detail(fmt::format("following {}{}: {}", desktop, why, follower_->How()));
  for (const std::string& note : watch_notes) {
    notes::Note(fmt::format("following {}: {}", desktop, note));
  }
  desktop_ = follower_->Read();
  NoteReading(*desktop_);
  return before;
}

void LiveRun::NoteReading(const preferences::DesktopReading& reading) {
  for (const std::string& note : reading.notes) {
    if (std::find(desktop_notes_.begin(), desktop_notes_.end(), note) != desktop_notes_.end()) {
      continue;
    }
    notes::Note(fmt::format("following {}: {}", preferences::DesktopName(following_), note));
  }
  desktop_notes_ = reading.notes;
}

bool LiveRun::Tell(const preferences::Update& update, bool at_start, bool file_missing) {
  told_ = update.values;
  preferences::FileRead shown_read;
  shown_read.kind =
      file_missing ? preferences::FileRead::Kind::kMissing : preferences::FileRead::Kind::kRead;
  preference_notes::NoteUpdate(update, shown_read, ShownPreferencesPath(), at_start);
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
    told_after_read_ = told_;
  }
  reads_changed_.notify_all();
  return acceleration;
}

bool LiveRun::WaitPreferencesRead(unsigned count, std::chrono::milliseconds limit) {
  std::unique_lock lock(reads_mutex_);
  return reads_changed_.wait_for(lock, limit, [&] { return reads_ >= count; });
}

bool LiveRun::WaitTold(platform::Preference which, int64 value, std::chrono::milliseconds limit) {
  std::unique_lock lock(reads_mutex_);
  return reads_changed_.wait_for(
      lock, limit, [&] { return preferences::ToldFor(told_after_read_, which).value == value; });
}

void LiveRun::PreferencesChanged(const std::string& gone) {
  if (!gone.empty()) {
    notes::Note(fmt::format("{}: {}; from now on only SIGHUP reads it again",
                            ShownPreferencesPath(), gone));
  }
  bool settings_reread;
  {
    std::unique_ptr<DesktopFollower> retired;  // ended after the lock is let go
    std::lock_guard lock(lifecycle_mutex_);
    settings_reread = FollowPreferences(Occasion::kFileChanged, retired);
  }
  const std::optional<std::string> boot = platform::BootDirectory();
  if (settings_reread && boot) live_notes::NoteSettings(*boot, true);
}

void LiveRun::DesktopChanged(unsigned generation, preferences::DesktopReading reading) {
  bool settings_reread;
  {
    std::lock_guard lock(lifecycle_mutex_);
    if (generation != follower_generation_ || following_ended_) return;
    NoteReading(reading);
    desktop_ = std::move(reading);
    settings_reread = Tell(preferences::Apply(told_, file_, &*desktop_, false), false, false);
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
