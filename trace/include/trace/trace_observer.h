// The host's observer: every effect the add-on has becomes one record for the trace writer, which
// formats and writes it on its own thread.
#pragma once

#include "trace/registration_observer.h"
#include "trace/trace_writer.h"

namespace trace {

// Keeps the registered device as its base does.
class TraceObserver final : public RegistrationObserver {
 public:
  explicit TraceObserver(TraceWriter& writer) : writer_(writer) {}

  status_t MessageEnqueued(std::unique_ptr<BMessage> message) override;
  status_t Observe(const platform::Effect& effect) override;

 private:
  TraceWriter& writer_;
};

}  // namespace trace
