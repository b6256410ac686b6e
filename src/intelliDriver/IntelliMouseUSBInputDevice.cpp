/*
 * Builds the device object and ties the input server's calls to its parts. The constructor creates
 * the roster and the button actions, loads preferences and settings, opens the log and then
 * registers. After that, Start and Stop drive the roster, Control refreshes preferences while
 * readers may be using them, and do_button passes a reader's button change to the action at that
 * index.
 */
#include "intelliDriver/IntelliMouseUSBInputDevice.h"

#include <cstring>

#include "intelliDriver/button_action.h"
#include "platform/InputPreferences.h"
#include "usbRoster/usbRoster.h"

namespace {

constexpr bigtime_t kClickSpeedPreset = 100000;
constexpr int32 kMouseSpeedPreset = 0;
// Opening erases the old content, so each new device object starts an empty log.
constexpr uint32 kLogFileMode = B_READ_WRITE | B_CREATE_FILE | B_ERASE_FILE;

// Queries a preference into an atomic field; a failed query leaves the field as it was.
template <typename T, typename Query>
void Refresh(std::atomic<T>& field, Query query) {
  // Seeded with the current value, since a failing query may write nothing. Load and store are
  // separate steps, so a field needs one refreshing thread at a time.
  T value = field.load();
  query(&value);
  field.store(value);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) BInputServerDevice* instantiate_input_device() {
  return new IntelliMouseUSBInputDevice();
}

IntelliMouseUSBInputDevice::IntelliMouseUSBInputDevice()
    : click_speed(kClickSpeedPreset), mouse_speed(kMouseSpeedPreset), mouse_accel(0) {
  roster = std::make_unique<usbRoster>(this);
  // These must exist before read_settings_file assigns their codes.
  for (auto& action : actions) action = std::make_unique<button_action>(this);

  // The presets from the initialiser list stand wherever a query fails.
  Refresh(click_speed, get_click_speed);
  Refresh(mouse_speed, get_mouse_speed);
  Refresh(mouse_accel, get_mouse_acceleration);

  read_settings_file();
  log_file.SetTo(kLogPath, kLogFileMode);

  // Last, so the input server never sees a half-built device.
  input_device_ref device{const_cast<char*>(kDeviceName), B_POINTING_DEVICE, nullptr};
  // The null entry ends the list; RegisterDevices takes no length.
  input_device_ref* devices[] = {&device, nullptr};
  RegisterDevices(devices);
}

IntelliMouseUSBInputDevice::~IntelliMouseUSBInputDevice() {
  // Every reader has ended once the roster is stopped, so nothing touches what follows.
  roster->Stop();
  log_file.Unset();
  roster.reset();
  for (auto& action : actions) action.reset();
}

status_t IntelliMouseUSBInputDevice::InitCheck() {
  return BInputServerDevice::InitCheck();
}

status_t IntelliMouseUSBInputDevice::SystemShuttingDown() {
  // The destructor stops the roster again, so its Stop must allow repeated calls.
  roster->Stop();
  return B_OK;
}

// Name and cookie go unused, here and in Stop, because only one device is registered.
status_t IntelliMouseUSBInputDevice::Start(const char*, void*) {
  roster->Start();
  return B_OK;
}

status_t IntelliMouseUSBInputDevice::Stop(const char*, void*) {
  roster->Stop();
  return B_OK;
}

void IntelliMouseUSBInputDevice::IntelliShutdown() {
  roster->Stop();
}

status_t IntelliMouseUSBInputDevice::Control(const char*, void*, uint32 code, BMessage*) {
  switch (code) {
    case B_MOUSE_SPEED_CHANGED:
      Refresh(mouse_speed, get_mouse_speed);
      break;
    case B_CLICK_SPEED_CHANGED:
      Refresh(click_speed, get_click_speed);
      break;
    // This notice also reloads the button assignments; the two speed notices leave them alone.
    case B_MOUSE_ACCELERATION_CHANGED:
      Refresh(mouse_accel, get_mouse_acceleration);
      read_settings_file();
      break;
    default:
      break;
  }
  return B_OK;
}

void IntelliMouseUSBInputDevice::do_button(int index, int transition) {
  // The index is not checked and must be 0 to 4; the reader loop stays below kButtonCount.
  actions[index]->Perform(transition);
}

void IntelliMouseUSBInputDevice::Log(const char* text) {
  log_file.Write(text, std::strlen(text));
}
