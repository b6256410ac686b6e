// The least the host needs of the add-on's effects: the device it registered last, to which the
// host addresses its lifecycle calls. Everything else is dropped here, so a run without a trace
// (`--trace none`) installs this observer alone: nothing is formatted, written or queued, and no
// writer thread runs. The trace's observer builds on it.
#pragma once

#include <mutex>
#include <optional>

#include "platform/control/Observer.h"

namespace trace {

class RegistrationObserver : public platform::Observer {
 public:
  std::optional<platform::RegisteredDevice> RegisteredDevice() const;

  // Notes a registration; every other effect, and an enqueued message, is dropped.
  status_t Observe(const platform::Effect& effect) override;

 private:
  mutable std::mutex registered_mutex_;
  std::optional<platform::RegisteredDevice> registered_;
};

}  // namespace trace
