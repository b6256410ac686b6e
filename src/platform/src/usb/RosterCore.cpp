/*
 * Runs the hot-plug watch for a roster. The listener calls just queue arrivals and removals; the
 * kit thread takes them off in order and reports them to the roster. Devices already present are
 * offered on the thread that calls Start, before the kit thread exists. Stop and Abandon both end
 * the watch and join that thread before they empty the device lists.
 */
#include "usb/RosterCore.h"

#include <algorithm>

#include "ThreadOrigin.h"

namespace platform::usb {

RosterCore::~RosterCore() {
  Abandon();
}

void RosterCore::Start() {
  std::lock_guard lifecycle(lifecycle_mutex_);
  if (backend_ != nullptr) return;
  backend_ = &CurrentBackend();
  {
    std::lock_guard queue(queue_mutex_);
    // An earlier EndWatch leaves this true, and a restarted event loop would then exit at once.
    ending_ = false;
  }
  std::vector<std::unique_ptr<BackendDevice>> present = backend_->Watch(this);
  {
    std::lock_guard callbacks(callback_mutex_);
    for (auto& device : present) {
      // Copied because Offer takes the device over and may destroy it.
      const std::string name = device->Name();
      Offer(std::move(device));
      backend_->Offered(name);
    }
  }
  kit_thread_ = std::thread([this] { EventLoop(); });
}

// Called with lifecycle_mutex_ held but not callback_mutex_: the join waits for a delivery in
// progress, which needs the callback lock. It must not run on the kit thread, which cannot join
// itself.
void RosterCore::EndWatch() {
  backend_->Unwatch(this);
  {
    std::lock_guard queue(queue_mutex_);
    ending_ = true;
  }
  queue_changed_.notify_all();
  kit_thread_.join();
  std::lock_guard queue(queue_mutex_);
  queue_.clear();  // arrivals nobody will hear of; their devices close here
  backend_ = nullptr;
}

void RosterCore::Stop() {
  std::lock_guard lifecycle(lifecycle_mutex_);
  if (backend_ == nullptr) return;
  EndWatch();
  std::lock_guard callbacks(callback_mutex_);
  while (!held_.empty()) {
    // The device is still owned by held_ during the callback and is destroyed right after it.
    roster_->DeviceRemoved(held_.front().get());
    held_.erase(held_.begin());
  }
  known_.clear();
}

void RosterCore::Abandon() {
  std::lock_guard lifecycle(lifecycle_mutex_);
  if (backend_ == nullptr) return;
  EndWatch();
  std::lock_guard callbacks(callback_mutex_);
  held_.clear();
  known_.clear();
}

void RosterCore::DeviceArrived(std::unique_ptr<BackendDevice> device) {
  {
    std::lock_guard queue(queue_mutex_);
    queue_.push_back({std::move(device), {}});
  }
  queue_changed_.notify_all();
}

void RosterCore::DeviceLeft(const std::string& name) {
  {
    std::lock_guard queue(queue_mutex_);
    queue_.push_back({nullptr, name});
  }
  queue_changed_.notify_all();
}

bool RosterCore::WaitUntilDelivered(std::chrono::milliseconds wait) {
  std::unique_lock queue(queue_mutex_);
  // An empty queue is not enough, since the event being delivered has already been popped;
  // delivering_ covers it. The end of the watch also counts as success, so waiters are not left
  // hanging.
  return queue_changed_.wait_for(queue, wait,
                                 [this] { return ending_ || (queue_.empty() && !delivering_); });
}

void RosterCore::EventLoop() {
  std::unique_lock queue(queue_mutex_);
  for (;;) {
    queue_changed_.wait(queue, [this] { return ending_ || !queue_.empty(); });
    if (ending_) break;
    Event event = std::move(queue_.front());
    queue_.pop_front();
    delivering_ = true;
    // Released during the callback, so that further events can be queued meanwhile.
    queue.unlock();
    {
      std::lock_guard callbacks(callback_mutex_);
      if (event.arrived) {
        Offer(std::move(event.arrived));
      } else {
        Withdraw(event.left);
      }
    }
    queue.lock();
    delivering_ = false;
    queue_changed_.notify_all();
  }
  delivering_ = false;
  queue_changed_.notify_all();
}

void RosterCore::Offer(std::unique_ptr<BackendDevice> backend_device) {
  if (!known_.insert(backend_device->Name()).second) return;  // reported already
  std::string name = backend_device->Name();
  std::unique_ptr<USBDevice> device(new USBDevice(std::move(backend_device)));
  if (device->InitCheck() != B_OK) return;
  // Threads the roster starts for this device (its reader) are known to belong to it.
  internal::ScopedThreadOrigin thread_origin(std::move(name));
  // A device the roster refuses is destroyed on return, while its name stays in known_.
  if (roster_->DeviceAdded(device.get()) == B_OK) held_.push_back(std::move(device));
}

void RosterCore::Withdraw(const std::string& name) {
  // Erased even when the device was refused, so the next plug under this name is offered again.
  known_.erase(name);
  auto found = std::find_if(held_.begin(), held_.end(),
                            [&](const auto& device) { return device->backend_->Name() == name; });
  if (found == held_.end()) return;
  // Taken out of held_ first, but kept alive here until DeviceRemoved has returned.
  std::unique_ptr<USBDevice> device = std::move(*found);
  held_.erase(found);
  roster_->DeviceRemoved(device.get());
}

}  // namespace platform::usb
