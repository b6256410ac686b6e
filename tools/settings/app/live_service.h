// Live mode's service on the session bus, seen from the settings application: whether it runs,
// which settings file it reads, a way to hand it a new file, and each button press it reports.
// Everything arrives on the main loop; nothing here blocks it.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <giomm.h>
#include <sigc++/sigc++.h>

namespace settings_app {

inline constexpr const char* kLiveBusName = "org.scrollwick.Live1";
inline constexpr const char* kLiveObjectPath = "/org/scrollwick/Live1";
inline constexpr const char* kLiveInterface = "org.scrollwick.Live1";

struct ButtonPress {
  std::string mouse;  // the mouse's bus name, "input/event5"
  int button = 0;     // 0 to 4
  bool pressed = false;
  int code = 0;
  std::string action;  // in words
};

class LiveService {
 public:
  // Starts watching the session bus for the service; without a session bus it is never there.
  LiveService();
  ~LiveService();
  LiveService(const LiveService&) = delete;
  LiveService& operator=(const LiveService&) = delete;

  bool present() const;
  // The settings file the service reads; none while it is not there or does not say.
  std::optional<std::filesystem::path> settings_path() const;

  // The service writes `text` as its settings file and reads it again; `done` gets an empty
  // string, or what went wrong. Not called if this object goes first.
  void Apply(const std::string& text, std::function<void(const std::string& error)> done);
  // The service reads its settings file again, as after SIGHUP; nothing is waited for.
  void Reload();

  // The service came or went.
  sigc::signal<void()>& signal_presence() { return presence_; }
  sigc::signal<void(const ButtonPress&)>& signal_button() { return button_; }

 private:
  struct State;
  std::shared_ptr<State> state_;
  guint watch_ = 0;
  sigc::signal<void()> presence_;
  sigc::signal<void(const ButtonPress&)> button_;
};

}  // namespace settings_app
