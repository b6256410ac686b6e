#include "platform/EventSink.h"

#include <atomic>

#include "platform/control/Backends.h"

namespace platform {
namespace {

std::atomic<EventSink*> installed_sink{nullptr};

}  // namespace

void EventSink::PassThrough(std::span<const InputEvent>) {}

void EventSink::SourceEnded() {}

bool EventSink::PressShortcut(std::span<const uint16>) {
  return false;
}

EventSink* CurrentEventSink() {
  return installed_sink.load(std::memory_order_acquire);
}

void SetEventSink(EventSink* sink) {
  installed_sink.store(sink, std::memory_order_release);
}

}  // namespace platform
