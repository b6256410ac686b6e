#include "LibusbSession.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>

#include "LibusbDevice.h"
#include "LibusbTransfer.h"
#include "platform/Thread.h"

namespace platform::usb {
namespace {

// Arrivals and removals reach the roster through this thread, so it runs above the readers where
// the process may use real-time scheduling (a reader spinning on reports delays no hot-plug), and
// at normal priority where it may not.
constexpr int32 kEventPriority = B_URGENT_PRIORITY;

void RaisePriority() {
  const int low = sched_get_priority_min(SCHED_FIFO);
  const int high = sched_get_priority_max(SCHED_FIFO);
  sched_param param{};
  param.sched_priority =
      std::clamp(low + (kEventPriority - B_REAL_TIME_DISPLAY_PRIORITY), low, high);
  pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

}  // namespace

std::shared_ptr<LibusbSession> LibusbSession::Start(std::string& error) {
  libusb_context* context = nullptr;
  const int result = libusb_init(&context);
  if (result != LIBUSB_SUCCESS) {
    error = std::string("libusb cannot start: ") + libusb_strerror(result);
    return nullptr;
  }
  return std::shared_ptr<LibusbSession>(new LibusbSession(context));
}

LibusbSession::LibusbSession(libusb_context* context) : context_(context) {
  event_thread_ = std::thread([this] { HandleEvents(); });
}

LibusbSession::~LibusbSession() {
  ending_.store(true);
  libusb_interrupt_event_handler(context_);
  event_thread_.join();
  libusb_exit(context_);
}

void LibusbSession::HandleEvents() {
  pthread_setname_np(pthread_self(), "usb event loop");
  RaisePriority();
  // libusb_interrupt_event_handler ends a wait at once, so an idle bus never wakes the thread.
  while (!ending_.load()) HandleEventsOnce(context_, nullptr);
}

void LibusbSession::SetHotplugListener(BusListener* listener) {
  std::lock_guard lock(listener_mutex_);
  listener_ = listener;
}

// Runs on the event thread. The listener only queues, so nothing here waits for the roster.
int LIBUSB_CALL LibusbSession::HotplugEvent(libusb_context*, libusb_device* device,
                                            libusb_hotplug_event event, void* data) {
  auto* session = static_cast<LibusbSession*>(data);
  std::lock_guard lock(session->listener_mutex_);
  if (session->listener_ == nullptr) return 0;
  if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED) {
    session->listener_->DeviceArrived(
        std::make_unique<LibusbDevice>(session->shared_from_this(), device));
  } else if (event == LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT) {
    session->listener_->DeviceLeft(LibusbDeviceName(device));
  }
  return 0;  // stay registered
}

}  // namespace platform::usb
