// Where the platform reports every effect the add-on has outside itself.
//
// The host prints them as its trace and tests record them, both through the trace forms. There is
// one observer per process; it is called from whichever thread caused the effect, often several at
// once, so an observer must be thread safe. Both methods have a do-nothing default.
#pragma once

#include <memory>

#include "platform/SupportDefs.h"
#include "platform/control/Effect.h"

class BMessage;

namespace platform {

class Observer {
 public:
  virtual ~Observer() = default;

  // An enqueued message, which the observer takes over; the result is what EnqueueMessage
  // returns.
  virtual status_t MessageEnqueued(std::unique_ptr<BMessage> message);
  // Every other effect. The result counts only for a registration: it is what RegisterDevices
  // returns.
  virtual status_t Observe(const Effect& effect);
};

// The observer in effect; a do-nothing one until a host or a test installs its own.
Observer& CurrentObserver();
// Installs an observer (null restores the do-nothing one). The caller keeps it alive while it is in
// effect, and installs it before the add-on runs.
void SetObserver(Observer* observer);

}  // namespace platform
