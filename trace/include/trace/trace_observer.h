// The host's observer: every effect the add-on has becomes one trace line, in the chosen format.
#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "platform/control/Observer.h"
#include "trace/trace_format.h"
#include "trace/trace_writer.h"

namespace trace {

class TraceObserver final : public platform::Observer {
 public:
  TraceObserver(const TraceFormat& format, TraceWriter& writer)
      : format_(format), writer_(writer) {}

  // The last device the add-on registered; the host addresses its lifecycle calls to it.
  std::optional<platform::RegisteredDevice> RegisteredDevice() const;

  status_t MessageEnqueued(std::unique_ptr<BMessage> message) override;
  status_t Observe(const platform::Effect& effect) override;

 private:
  const TraceFormat& format_;
  TraceWriter& writer_;

  mutable std::mutex registered_mutex_;
  std::optional<platform::RegisteredDevice> registered_;
};

}  // namespace trace
