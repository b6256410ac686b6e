/*
 * Keeps a copy of the last device of the latest registration under a mutex, so one thread can ask
 * while another reports effects.
 */
#include "trace/registration_observer.h"

namespace trace {

std::optional<platform::RegisteredDevice> RegistrationObserver::RegisteredDevice() const {
  std::lock_guard lock(registered_mutex_);
  return registered_;
}

status_t RegistrationObserver::Observe(const platform::Effect& effect) {
  const auto* registration = std::get_if<platform::effect::Registration>(&effect);
  // An empty registration leaves the earlier device in place.
  if (registration == nullptr || registration->devices.empty()) return B_OK;
  std::lock_guard lock(registered_mutex_);
  registered_ = registration->devices.back();
  return B_OK;
}

}  // namespace trace
