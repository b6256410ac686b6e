/*
 * Turns the choice of a desktop into a running follower or into one reading. For GNOME and KDE a
 * FileFollower pairs a read function with a folder watch: a change reruns the whole read on the
 * watch's thread and hands the result to the callback. The X server's case is passed on to
 * FollowX11, which may yield no follower at all, while the file route returns one even when its
 * watch fails and leaves a note instead.
 */
#include "desktop_follower.h"

#include <fmt/format.h>

#include "config_folder.h"
#include "gnome_settings.h"
#include "kde_settings.h"
#include "preferences_watch.h"
#include "x11_mouse_reading.h"

namespace {

using preferences::DesktopReading;
using preferences::Follow;

// A desktop that keeps its settings in files: read by `read`, followed by a watch of their folder.
class FileFollower final : public DesktopFollower {
 public:
  FileFollower(DesktopReading (*read)(), std::string how) : read_(read), how_(std::move(how)) {}

  // Watches `names` in `folder`; false, with `error`, when the folder cannot be watched.
  bool Watch(const std::string& folder, std::vector<std::string> names, Changed changed,
             std::string& error) {
    // Stored before the watch starts, because the watch's thread may run the lambda below before
    // StartLocal has returned.
    changed_ = std::move(changed);
    watch_ = PreferencesWatch::StartLocal(
        folder, std::move(names),
        [this, folder](const std::string& gone) {
          DesktopReading reading = read_();
          // A non-empty `gone` says why the watch ended; the reading is still delivered, with that
          // reason among its notes.
          if (!gone.empty()) {
            reading.notes.push_back(
                fmt::format("{}: {}; from now on only SIGHUP reads it again", folder, gone));
          }
          changed_(std::move(reading));
        },
        error);
    return watch_ != nullptr;
  }

  DesktopReading Read() override { return read_(); }
  std::string How() const override { return how_; }

 private:
  DesktopReading (*const read_)();
  const std::string how_;
  Changed changed_;
  // Last, so that it is ended first: its thread calls the members above.
  std::unique_ptr<PreferencesWatch> watch_;
};

std::unique_ptr<DesktopFollower> FollowFiles(DesktopReading (*read)(), const std::string& folder,
                                             std::vector<std::string> names,
                                             DesktopFollower::Changed changed,
                                             std::vector<std::string>& notes) {
  // Two names are joined as "folder/a and folder/b". This has to happen before `names` is moved
  // into Watch below.
  std::string shown;
  for (const std::string& name : names) {
    shown += fmt::format("{}{}/{}", shown.empty() ? "" : " and ", folder, name);
  }
  auto follower = std::make_unique<FileFollower>(read, fmt::format("{}, watched", shown));
  std::string error;
  if (!follower->Watch(folder, std::move(names), std::move(changed), error)) {
    notes.push_back(fmt::format("{}; their changes are read on SIGHUP only", error));
  }
  return follower;
}

}  // namespace

std::unique_ptr<DesktopFollower> FollowDesktop(Follow desktop, DesktopFollower::Changed changed,
                                               std::vector<std::string>& notes,
                                               std::string& error) {
  switch (desktop) {
    case Follow::kGnome:
      return FollowFiles(preferences::ReadGnomeSettings, preferences::DconfFolder(),
                         {preferences::kDconfDatabase}, std::move(changed), notes);
    case Follow::kKde:
      return FollowFiles(preferences::ReadKdeSettings, preferences::UserConfigFolder(),
                         {preferences::kKdeMouseFile, preferences::kKdeGlobalsFile},
                         std::move(changed), notes);
    case Follow::kX11:
      return FollowX11(std::move(changed), error);
    // Neither value names a desktop, so a caller has to settle kAuto to a real one before calling.
    case Follow::kNone:
    case Follow::kAuto:
      break;
  }
  error = "no desktop to follow";
  return nullptr;
}

DesktopReading ReadDesktop(Follow desktop) {
  switch (desktop) {
    case Follow::kGnome:
      return preferences::ReadGnomeSettings();
    case Follow::kKde:
      return preferences::ReadKdeSettings();
    case Follow::kX11: {
      std::string error;
      // No callback is given: this follower serves a single Read and is destroyed on return.
      // Without an X server the error becomes the reading's only note.
      const std::unique_ptr<DesktopFollower> x = FollowX11(nullptr, error);
      if (x) return x->Read();
      DesktopReading reading;
      reading.notes.push_back(error);
      return reading;
    }
    case Follow::kNone:
    case Follow::kAuto:
      break;
  }
  return {};
}
