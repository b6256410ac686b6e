// Live mode's service on the session bus (org.scrollwick.Live1, interface in
// packaging/org.scrollwick.Live1.xml): the mice and what the roster makes of them, the buttons'
// actions and the settings file's warnings, a signal for each button press and release, and the
// settings file checked, written and re-read on request. Only the user the host runs as may use
// it, whatever the bus lets through.
//
// It has a thread of its own, started once the device is, that connects, holds the name and
// serves the bus until the run stops the device; the run joins it before that. No session bus, or
// another host with the name, is a note: live mode goes on without the service.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "button_watch.h"
#include "live_run.h"
#include "settings_file.h"
#include "settings_view.h"

struct sd_bus;

struct LiveServiceSettings {
  std::string boot;                    // the session's boot directory
  std::optional<std::string> address;  // the bus's address; none: the user's session bus
  // Has the add-on re-read its settings file, as on SIGHUP; false when no device is loaded.
  std::function<bool()> reread;
};

class LiveService final : public LiveRunWatcher {
 public:
  // Texts longer than this are refused by Validate and Apply: five entries fit in a twentieth.
  static constexpr size_t kLargestText = 256 * 1024;

  LiveService(ButtonWatch& watch, LiveServiceSettings settings);
  ~LiveService() override;

  void Started() override;
  void SettingsRead(bool reread) override;
  void Stopping() override;

  // What the bus object shows and does; on the service's thread.
  SettingsView Settings() const;
  std::vector<WatchedMouse> Mice() const { return watch_.Mice(); }
  const std::string& SettingsPath() const { return file_.HostPath(); }
  // Each false with `error` in words for the caller.
  bool Reload(std::string& error);
  bool Apply(std::string_view text, std::string& error);

  LiveService(const LiveService&) = delete;
  LiveService& operator=(const LiveService&) = delete;

 private:
  // The thread: until Stopping, or the bus is lost.
  void Serve();
  sd_bus* Connect(std::string& error) const;
  // True until the bus fails.
  bool Loop(sd_bus* bus);
  // Signals and property changes for whatever happened since the last call.
  void Publish(sd_bus* bus);

  ButtonWatch& watch_;
  const LiveServiceSettings settings_;
  const SettingsFile file_;

  mutable std::mutex state_mutex_;
  std::optional<SettingsView> read_;  // as the add-on's last read left it; none before the first

  std::atomic<bool> settings_changed_{false};
  std::atomic<bool> stopping_{false};
  std::thread thread_;

  // The service thread's own: what PropertiesChanged last said (or the first Get saw).
  std::optional<SettingsView> published_settings_;
  std::vector<WatchedMouse> published_mice_;
  std::vector<ButtonTransition> presses_;
};
