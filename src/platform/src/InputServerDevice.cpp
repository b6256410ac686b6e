/*
 * Gives input add-ons a base class whose hooks all succeed without doing anything, and passes what
 * an add-on registers or enqueues to the current observer. Messages also go to the event sink when
 * one is installed.
 */
#include "platform/InputServerDevice.h"

#include <memory>
#include <utility>
#include <vector>

#include "platform/EventSink.h"
#include "platform/control/Observer.h"

BInputServerDevice::BInputServerDevice() = default;
BInputServerDevice::~BInputServerDevice() = default;

status_t BInputServerDevice::InitCheck() {
  return B_OK;
}
status_t BInputServerDevice::SystemShuttingDown() {
  return B_OK;
}
status_t BInputServerDevice::Start(const char*, void*) {
  return B_OK;
}
status_t BInputServerDevice::Stop(const char*, void*) {
  return B_OK;
}
status_t BInputServerDevice::Control(const char*, void*, uint32, BMessage*) {
  return B_OK;
}

status_t BInputServerDevice::RegisterDevices(input_device_ref** devices) {
  if (devices == nullptr) return B_BAD_VALUE;
  std::vector<platform::RegisteredDevice> copies;
  // The array has no count: a null pointer ends it. Names are copied into the record, with a null
  // name becoming "".
  for (input_device_ref** ref = devices; *ref != nullptr; ++ref) {
    copies.push_back({(*ref)->name != nullptr ? (*ref)->name : "", (*ref)->type, (*ref)->cookie});
  }
  return platform::CurrentObserver().Observe(platform::effect::Registration{std::move(copies)});
}

status_t BInputServerDevice::EnqueueMessage(BMessage* message) {
  if (message == nullptr) return B_BAD_VALUE;
  // The sink gets the message by reference and must come first, because the next line gives
  // ownership to the observer. After a non-null call the caller no longer owns the message.
  if (platform::EventSink* sink = platform::CurrentEventSink()) sink->Deliver(*message);
  return platform::CurrentObserver().MessageEnqueued(std::unique_ptr<BMessage>(message));
}

void BInputServerDevice::_ReservedInputServerDevice1() {}
void BInputServerDevice::_ReservedInputServerDevice2() {}
void BInputServerDevice::_ReservedInputServerDevice3() {}
void BInputServerDevice::_ReservedInputServerDevice4() {}
