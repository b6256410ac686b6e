// Follows the preferences file while live mode runs: inotify on its folder, on a thread of the
// watch's own, which calls back each time the file may have changed. Nothing is polled. A
// desktop's own settings files (dconf's database, KDE's kcminputrc) are followed the same way.
//
// The preferences file's folder is found as the file is read, through the boot directory's
// confinement, and watched by the descriptor that found it. A file written and closed, moved or
// linked into place, or whose permissions changed calls back at once. One removed or moved away
// calls back only once it has stayed away for kReturnWait: an editor that saves by moving the old
// file aside and writing a new one would otherwise make the add-on hear of the defaults between the
// two.
//
// The destructor ends and joins the thread; a callback under way finishes first.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/control/BootPaths.h"

class PreferencesWatch {
 public:
  // Runs on the watch's thread. `gone` says why the watch ends by itself (the folder was removed
  // or moved, or inotify failed), after which it never calls again; empty for a change of the
  // file.
  using Callback = std::function<void(const std::string& gone)>;

  static constexpr std::chrono::milliseconds kReturnWait{200};

  // Null, with `error` saying why, when the file's folder cannot be found or watched. `path` is a
  // platform path (a /boot path resolves inside the boot directory).
  static std::unique_ptr<PreferencesWatch> Start(std::string_view path, Callback changed,
                                                 std::string& error);
  // Files of this machine: the `names` in `folder`, a path taken as it is.
  static std::unique_ptr<PreferencesWatch> StartLocal(const std::string& folder,
                                                      std::vector<std::string> names,
                                                      Callback changed, std::string& error);
  ~PreferencesWatch();

  PreferencesWatch(const PreferencesWatch&) = delete;
  PreferencesWatch& operator=(const PreferencesWatch&) = delete;

 private:
  // Watches `folder` (a path inotify can take; `shown` names it in errors) for `names`.
  static std::unique_ptr<PreferencesWatch> Watch(const std::string& folder,
                                                 const std::string& shown,
                                                 std::vector<std::string> names, Callback changed,
                                                 std::string& error);
  PreferencesWatch(platform::FileDescriptor inotify, platform::FileDescriptor stop,
                   std::vector<std::string> names, Callback changed);
  void Loop();
  // Reads what inotify has; false once the watch has ended.
  bool Drain(bool& changed, bool& removed, std::string& gone);

  const platform::FileDescriptor inotify_;
  const platform::FileDescriptor stop_;  // an eventfd the destructor signals
  const std::vector<std::string> names_;
  const Callback changed_;
  std::thread thread_;
};
