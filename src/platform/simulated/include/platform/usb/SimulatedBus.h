// A USB bus in memory: devices described in a few fields, reports and failures queued by hand.
//
// It stands in for real hardware in the host's scenario scripts, in tests and in benchmarks. The
// waiting calls make runs deterministic: after Plug, the roster has seen the device and its reader,
// if it got one, waits for its first report; after QueueReport, the reader has handled the report;
// of the devices present when the roster starts, each one's reader rests before the next is
// offered.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/usb/Backend.h"
#include "platform/usb/WheelMouse.h"

namespace platform::usb {

struct SimulatedDevice {
  std::string name;
  DeviceDescriptor descriptor;
  bool open_fails = false;                 // InitCheck fails
  bool configuration_refused = false;      // SetConfiguration fails
  int configurations_before_refusal = -1;  // when not negative: that many succeed, then all fail
  bool control_refused = false;            // every control transfer fails
  std::set<uint32> refused_control_transfers;  // these fail, by number from the plug (1: the first)
  // How many reports (and failures) the endpoint holds for its reader; 0: as many as are queued.
  // A report that finds it full is dropped and counted, as a device drops a report nobody polled.
  size_t endpoint_capacity = 0;
};

// The wheel mouse (WheelMouse.h), named, with another vendor's ID when given.
SimulatedDevice WheelMouse(std::string name, uint16 vendor_id = wheel_mouse::kVendorId);

class SimulatedBus final : public Backend {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kDefaultWait{5000};

  SimulatedBus() = default;
  ~SimulatedBus() override;

  // Each returns false when the name is unknown (taken, for Plug) or a wait ran out.
  bool Plug(SimulatedDevice device, std::chrono::milliseconds wait = kDefaultWait);
  bool Unplug(const std::string& name, std::chrono::milliseconds wait = kDefaultWait);
  // The next interrupt transfer completes with these bytes; fewer than asked make a short transfer.
  bool QueueReport(const std::string& name, std::vector<uint8> bytes, bool wait = true);
  // The next `count` interrupt transfers fail.
  bool QueueFailures(const std::string& name, int count, bool wait = true);
  // Until the device's reader has taken everything queued and waits for more, or it has no reader.
  bool WaitHandled(const std::string& name, std::chrono::milliseconds wait = kDefaultWait);
  bool WaitAllHandled(std::chrono::milliseconds wait = kDefaultWait);

  // Reports dropped because the device's endpoint queue was full.
  uint64 DroppedReports(const std::string& name) const;
  bool IsPlugged(const std::string& name) const;
  std::vector<std::string> PluggedNames() const;
  // The index of the active configuration, if one was made active.
  std::optional<uint32> ActiveConfiguration(const std::string& name) const;

  std::vector<std::unique_ptr<BackendDevice>> Watch(BusListener* listener) override;
  void Unwatch(BusListener* listener) override;
  // Waits (bounded) until the device's reader, if it got one, rests: the mice present at a start
  // are then set up one after the other, and their trace is the same on every run.
  void Offered(const std::string& name) override;

  struct DeviceState;

 private:
  std::shared_ptr<DeviceState> Find(const std::string& name) const;
  bool Queue(const std::string& name, std::vector<uint8> bytes, int failures, bool wait);

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<DeviceState>> plugged_;  // in plug order
  BusListener* listener_ = nullptr;
};

}  // namespace platform::usb
