// Live mode: the add-on on the machine's own USB bus until SIGINT or SIGTERM ends the run.
//
// The run loads the device, starts it, waits for Cancel, then stops and destroys it. When the
// session is recorded, each of these calls is written in its place among the bus' lines, and so
// is the settings file as the add-on reads it (at load and at each re-read), so that the recording
// replays with the same button actions on any boot directory.
//
// The mouse preferences come from the host's preferences file (preferences_file.h): read before
// the load, so the add-on finds them when it is created, and again whenever the file changes
// (a watch of the run's own follows it) or SIGHUP asks. Each value that changed is set and
// announced to the add-on with its Control notice, and recorded as a `pref` and a `control` line.
// When the file's `follow` names a desktop, a follower of the run's own (desktop_follower.h)
// gives the values the file leaves out, and each change of the desktop's settings is told the
// same way; the follower is made again whenever the file's choice changes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop_follower.h"
#include "device_host.h"
#include "preference_updates.h"
#include "preferences_watch.h"
#include "recording/RecordingBackend.h"

// What follows a live run besides its device (the live service). Started and Stopping come from
// the run's thread, SettingsRead from whichever thread has the add-on read its settings.
class LiveRunWatcher {
 public:
  virtual ~LiveRunWatcher() = default;
  // The device is loaded and started.
  virtual void Started() = 0;
  // The add-on has just read its settings file, at load (`reread` false) or again; with the run's
  // lifecycle lock held, so that no other read comes between.
  virtual void SettingsRead(bool reread) = 0;
  // The run is about to stop the device; nothing of the watcher's may call into the run after
  // this returns. Not under the lifecycle lock, so that a call under way can finish.
  virtual void Stopping() = 0;
};

class LiveRun {
 public:
  struct Result {
    bool ok = true;
    std::string message;  // why the device could not be loaded
  };

  // `recording` is null when the session is not recorded, `watcher` when nothing follows it.
  LiveRun(DeviceHost& device, platform::usb::RecordingBackend* recording,
          LiveRunWatcher* watcher = nullptr)
      : device_(device), recording_(recording), watcher_(watcher) {}

  // Returns once Cancel was called and the device is stopped and destroyed, or at once when the
  // device cannot be loaded. `started`, if given, runs once the device is loaded and started.
  Result Run(const std::function<void()>& started = {});
  // From any thread; also before Run, which then stops the device as soon as it has started it.
  void Cancel();
  bool Canceled() const;
  // SIGHUP: the preferences file is read again and what changed reported, then the add-on
  // re-reads its settings file. False when no device is loaded.
  bool RereadSettings();
  // Until the preferences file has been read `count` times in all (at the start, on each change
  // and each SIGHUP) and the add-on told what changed; false if that took longer than `limit`.
  bool WaitPreferencesRead(unsigned count, std::chrono::milliseconds limit);
  // Until the add-on has been told `value` for `which` (from the file or the desktop); false if
  // that took longer than `limit`.
  bool WaitTold(platform::Preference which, int64 value, std::chrono::milliseconds limit);

  LiveRun(const LiveRun&) = delete;
  LiveRun& operator=(const LiveRun&) = delete;

 private:
  // Both do nothing unless the session is recorded.
  void Record(const script::Command& command);
  void RecordSettingsFile();

  enum class Occasion { kStart, kFileChanged, kHangUp };
  // Under lifecycle_mutex_: reads the preferences file (and on a hang-up the followed desktop's
  // settings) and tells the add-on what changed; before the load the values are only set, for the
  // add-on to find. True when the add-on was sent the acceleration notice, on which it re-reads
  // its settings file. A follower the file no longer asks for is handed to `retired`, for the
  // caller to end once it has let go of the lock (its callback takes it).
  bool FollowPreferences(Occasion occasion, std::unique_ptr<DesktopFollower>& retired);
  // Under lifecycle_mutex_: follows `asked` from now on; returns the follower before.
  std::unique_ptr<DesktopFollower> ChangeFollow(preferences::Follow asked);
  // Under lifecycle_mutex_: says the reading's notes that were not said before.
  void NoteReading(const preferences::DesktopReading& reading);
  // Under lifecycle_mutex_: sets and announces what the update changed, and counts the read.
  bool Tell(const preferences::Update& update, bool at_start, bool file_missing);
  // On the watch's thread.
  void PreferencesChanged(const std::string& gone);
  // On a follower's thread; a reading of a follower that was replaced since is dropped.
  void DesktopChanged(unsigned generation, preferences::DesktopReading reading);

  DeviceHost& device_;
  platform::usb::RecordingBackend* const recording_;
  LiveRunWatcher* const watcher_;

  // Keeps each lifecycle call and the line that records it together, so that the lines of the
  // run and of a SIGHUP never cross: a re-read recorded after the device's unload would make a
  // script that does not check.
  std::mutex lifecycle_mutex_;
  bool loaded_ = false;
  preferences::Values told_ = preferences::Defaults();  // what the add-on was told
  // The file as last read, its problems said already: what a desktop's change is combined with.
  preferences::ParsedFile file_;
  preferences::Follow follow_ = preferences::Follow::kNone;     // as the file asks for it
  preferences::Follow following_ = preferences::Follow::kNone;  // the desktop `follow_` came to
  // Ended outside lifecycle_mutex_, as the watch is: its callback takes that lock.
  std::unique_ptr<DesktopFollower> follower_;
  unsigned follower_generation_ = 0;
  std::optional<preferences::DesktopReading> desktop_;  // the follower's latest reading
  std::vector<std::string> desktop_notes_;              // that reading's notes, said once
  bool following_ended_ = false;                        // the run is ending: no new follower

  std::mutex reads_mutex_;
  std::condition_variable reads_changed_;
  unsigned reads_ = 0;
  preferences::Values told_after_read_ = preferences::Defaults();  // told_, for WaitTold

  // Made and ended by Run alone, never under lifecycle_mutex_: its callback takes that lock.
  std::unique_ptr<PreferencesWatch> watch_;

  mutable std::mutex cancel_mutex_;
  std::condition_variable cancel_changed_;
  bool canceled_ = false;
};
