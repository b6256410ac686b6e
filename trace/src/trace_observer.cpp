#include "trace/trace_observer.h"

namespace trace {

std::optional<platform::RegisteredDevice> TraceObserver::RegisteredDevice() const {
  std::lock_guard lock(registered_mutex_);
  return registered_;
}

status_t TraceObserver::MessageEnqueued(std::unique_ptr<BMessage> message) {
  writer_.WriteLine(format_.Event(*message));
  return B_OK;
}

status_t TraceObserver::Observe(const platform::Effect& effect) {
  if (const auto* registration = std::get_if<platform::effect::Registration>(&effect)) {
    if (registration->devices.empty()) return B_OK;
    std::lock_guard lock(registered_mutex_);
    registered_ = registration->devices.back();
  }
  writer_.WriteLine(format_.Line(effect));
  return B_OK;
}

}  // namespace trace
