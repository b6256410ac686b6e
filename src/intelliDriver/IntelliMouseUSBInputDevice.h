// The add-on's device object: preferences, the five button actions, the USB roster and the log
// file.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

#include "intelliDriver/action_codes.h"
#include "platform/File.h"
#include "platform/InputServerDevice.h"

class button_action;
class usbRoster;

class IntelliMouseUSBInputDevice : public BInputServerDevice {
 public:
  IntelliMouseUSBInputDevice();
  ~IntelliMouseUSBInputDevice() override;

  status_t InitCheck() override;
  status_t SystemShuttingDown() override;
  status_t Start(const char* device, void* cookie) override;
  status_t Stop(const char* device, void* cookie) override;
  status_t Control(const char* device, void* cookie, uint32 code, BMessage* message) override;

  // What a mouse did, from its reader thread.
  void do_move(int dx, int dy);
  void do_wheel(int wheel);
  void do_button(int index, int transition);

  // Assigns the five buttons from the settings file.
  void read_settings_file();

  bigtime_t GetClickSpeed() const { return click_speed.load(std::memory_order_relaxed); }
  int32 GetMouseSpeed() const { return mouse_speed.load(std::memory_order_relaxed); }
  int32 GetMouseAccel() const { return mouse_accel.load(std::memory_order_relaxed); }

  // Writes the text to the log file in one write, without its NUL.
  void Log(const char* text);
  void IntelliShutdown();

  // The records and their lock, for the button actions and for tests.
  button_action& ActionAt(int index) const { return *actions[index]; }
  std::mutex& SettingsLock() { return settings_lock; }

 private:
  // Preferences are written by the input server's thread and read by the readers: always whole.
  std::atomic<bigtime_t> click_speed;
  std::atomic<int32> mouse_speed;
  std::atomic<int32> mouse_accel;
  std::array<std::unique_ptr<button_action>, kButtonCount> actions;
  std::unique_ptr<usbRoster> roster;
  BFile log_file;
  // Guards every button's code, text and held flag, and the click counter.
  std::mutex settings_lock;
};

inline constexpr const char* kDeviceName = "USB IntelliMouse";
inline constexpr const char* kLogPath = "/boot/home/intelli.log";
inline constexpr const char* kSettingsPath = "/boot/home/config/settings/intelliMouse";
