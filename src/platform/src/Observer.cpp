#include "platform/control/Observer.h"

#include <atomic>

#include "platform/Message.h"

namespace platform {

status_t Observer::DevicesRegistered(const std::vector<RegisteredDevice>&) {
  return B_OK;
}
status_t Observer::MessageEnqueued(std::unique_ptr<BMessage>) {
  return B_OK;
}
void Observer::FileWritten(std::string_view, std::string_view) {}
void Observer::UsbConfigurationSet(std::string_view, uint32, status_t) {}
void Observer::UsbControlTransfer(std::string_view, const ControlRequest&, status_t) {}
void Observer::ThreadStarted(thread_id, std::string_view, int32) {}
void Observer::ThreadEnded(thread_id, std::string_view) {}
void Observer::ShellCommand(std::string_view) {}
void Observer::Launched(std::string_view, status_t) {}
void Observer::WorkspaceActivated(int32) {}
void Observer::TeamMinimized(const BRect&, team_id, bool) {}
void Observer::MessageSent(std::string_view, const BMessage&) {}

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
