/*
 * Keeps the mouse settings and the modifier state in process-wide atomics, so one thread can
 * change them while another reads. The setters in namespace platform write them; the global
 * getters answer from them through Query. Modifiers come from an installed source if there is one,
 * otherwise from a stored mask.
 */
#include "platform/InputPreferences.h"
#include "platform/control/Preferences.h"

#include <atomic>

namespace {

struct PreferenceValue {
  std::atomic<int64> value;
  std::atomic<bool> fails{false};
};

PreferenceValue click_speed{{platform::kDefaultClickSpeed}};
PreferenceValue mouse_speed{{platform::kDefaultMouseSpeed}};
PreferenceValue mouse_acceleration{{platform::kDefaultMouseAcceleration}};
std::atomic<uint32> modifier_mask{0};
std::atomic<platform::ModifierSource*> modifier_source{nullptr};

PreferenceValue& ValueOf(platform::Preference which) {
  switch (which) {
    case platform::Preference::kClickSpeed:
      return click_speed;
    case platform::Preference::kMouseSpeed:
      return mouse_speed;
    case platform::Preference::kMouseAcceleration:
      // Breaking out to the final return gives the function a result on every path.
      break;
  }
  return mouse_acceleration;
}

template <typename T>
status_t Query(const PreferenceValue& preference, T* out) {
  // A null pointer and a preference marked as failing both give B_ERROR and write nothing.
  if (out == nullptr || preference.fails.load()) return B_ERROR;
  *out = static_cast<T>(preference.value.load());
  return B_OK;
}

}  // namespace

status_t get_click_speed(bigtime_t* speed) {
  return Query(click_speed, speed);
}
status_t get_mouse_speed(int32* speed) {
  return Query(mouse_speed, speed);
}
status_t get_mouse_acceleration(int32* speed) {
  return Query(mouse_acceleration, speed);
}
uint32 modifiers() {
  // The source is used through a bare pointer after the load, so it must outlive any modifiers()
  // call still running. The mask stays stored meanwhile and counts again once the source is null.
  if (platform::ModifierSource* source = modifier_source.load(std::memory_order_acquire)) {
    return source->HeldModifiers();
  }
  return modifier_mask.load();
}

namespace platform {

void SetPreference(Preference which, int64 value) {
  PreferenceValue& preference = ValueOf(which);
  // The value goes in before the failure mark is lifted, so a reader that sees the mark lifted
  // also finds the new value.
  preference.value.store(value);
  preference.fails.store(false);
}

void FailPreference(Preference which) {
  ValueOf(which).fails.store(true);
}

void SetModifiers(uint32 mask) {
  modifier_mask.store(mask);
}

void SetModifierSource(ModifierSource* source) {
  modifier_source.store(source, std::memory_order_release);
}

void ResetInputPreferences() {
  SetPreference(Preference::kClickSpeed, kDefaultClickSpeed);
  SetPreference(Preference::kMouseSpeed, kDefaultMouseSpeed);
  SetPreference(Preference::kMouseAcceleration, kDefaultMouseAcceleration);
  SetModifiers(0);
  SetModifierSource(nullptr);
}

}  // namespace platform
