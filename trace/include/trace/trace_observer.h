// The host's observer: every effect the add-on has becomes one record for the trace writer, which
// formats and writes it on its own thread.
#pragma once

#include <mutex>
#include <optional>

#include "platform/control/Observer.h"
#include "trace/trace_writer.h"

namespace trace {

class TraceObserver final : public platform::Observer {
 public:
  explicit TraceObserver(TraceWriter& writer) : writer_(writer) {}

  // The last device the add-on registered; the host addresses its lifecycle calls to it.
  std::optional<platform::RegisteredDevice> RegisteredDevice() const;

  status_t MessageEnqueued(std::unique_ptr<BMessage> message) override;
  status_t Observe(const platform::Effect& effect) override;

 private:
  TraceWriter& writer_;

  mutable std::mutex registered_mutex_;
  std::optional<platform::RegisteredDevice> registered_;
};

}  // namespace trace
