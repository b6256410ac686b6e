// The kit's machinery behind USBRoster: the watch on the backend, the one callback lock, the
// devices the roster holds, and the kit's own thread that delivers hot-plug events.
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/USBKit.h"
#include "platform/usb/Backend.h"

namespace platform::usb {

class RosterCore final : public BusListener {
 public:
  explicit RosterCore(USBRoster* roster) : roster_(roster) {}
  ~RosterCore() override;

  void Start();
  // Reports every held device as removed, on this thread, and ends the watch.
  void Stop();
  // Ends the watch without telling the roster, for a roster that is already half destroyed.
  void Abandon();

  void DeviceArrived(std::unique_ptr<BackendDevice> device) override;
  void DeviceLeft(const std::string& name) override;
  bool WaitUntilDelivered(std::chrono::milliseconds wait) override;

 private:
  struct Event {
    std::unique_ptr<BackendDevice> arrived;  // null for a removal
    std::string left;
  };

  void EndWatch();
  void EventLoop();
  // Both run with callback_mutex_ held.
  void Offer(std::unique_ptr<BackendDevice> device);
  void Withdraw(const std::string& name);

  USBRoster* const roster_;

  std::mutex lifecycle_mutex_;  // Start and Stop
  Backend* backend_ = nullptr;  // set while watching

  std::mutex callback_mutex_;  // held across every DeviceAdded and DeviceRemoved
  std::vector<std::unique_ptr<USBDevice>> held_;
  std::set<std::string> known_;  // held, or refused and not to be offered again until it leaves

  std::mutex queue_mutex_;
  std::condition_variable queue_changed_;
  std::deque<Event> queue_;
  bool delivering_ = false;
  bool ending_ = false;
  std::thread kit_thread_;
};

}  // namespace platform::usb
