/*
 * Provides the process's current observer. The base class answers B_OK and does nothing else, and
 * one such silent object serves whenever none is set, so callers need no null check.
 */
#include "platform/control/Observer.h"

#include <atomic>

#include "platform/Message.h"

namespace platform {

// The unnamed parameter still owns the message, which is deleted when the call ends.
status_t Observer::MessageEnqueued(std::unique_ptr<BMessage>) {
  return B_OK;
}

status_t Observer::Observe(const Effect&) {
  return B_OK;
}

namespace {

Observer silent_observer;
std::atomic<Observer*> current_observer{&silent_observer};

}  // namespace

Observer& CurrentObserver() {
  return *current_observer.load(std::memory_order_acquire);
}

void SetObserver(Observer* observer) {
  current_observer.store(observer != nullptr ? observer : &silent_observer,
                         std::memory_order_release);
}

}  // namespace platform
