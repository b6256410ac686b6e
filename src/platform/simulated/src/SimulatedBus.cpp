#include "platform/usb/SimulatedBus.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <set>

#include "ThreadOrigin.h"

namespace platform::usb {

namespace {

struct Pending {
  std::vector<uint8> bytes;
  bool fails = false;
};

}  // namespace

struct SimulatedBus::DeviceState {
  explicit DeviceState(SimulatedDevice spec) : device(std::move(spec)) {}

  const SimulatedDevice device;

  std::mutex mutex;
  // The reader waits on `readable` for a report, a cancellation or the device's end; WaitForRest
  // waits on `settled`. Each is notified only when someone waits on it, so a report on its way to
  // a busy reader costs no wake-up at all.
  std::condition_variable readable;
  std::condition_variable settled;
  int rest_waiters = 0;
  std::deque<Pending> pending;
  uint64 dropped = 0;  // reports that found the endpoint's queue full
  std::optional<uint32> active_configuration;
  bool gone = false;
  const void* handle = nullptr;  // the backend device the kit holds now, if any
  std::set<uint8> canceled;      // endpoints of that handle whose transfers were cancelled
  int waiting = 0;               // threads waiting in a transfer with nothing to take
  int configurations_made = 0;
  uint32 control_transfers = 0;  // since the plug, whichever handle made them
};

namespace {

using DeviceState = SimulatedBus::DeviceState;

class SimulatedHandle final : public BackendDevice {
 public:
  explicit SimulatedHandle(std::shared_ptr<DeviceState> state) : state_(std::move(state)) {
    std::lock_guard lock(state_->mutex);
    state_->handle = this;
    state_->canceled.clear();
  }

  ~SimulatedHandle() override {
    std::lock_guard lock(state_->mutex);
    if (state_->handle == this) state_->handle = nullptr;
    state_->settled.notify_all();
  }

  const std::string& Name() const override { return state_->device.name; }
  const DeviceDescriptor& Descriptor() const override { return state_->device.descriptor; }
  status_t Open() override { return state_->device.open_fails ? B_ERROR : B_OK; }

  status_t SetConfiguration(uint32 index) override {
    if (index >= state_->device.descriptor.configurations.size()) return B_BAD_VALUE;
    if (state_->device.configuration_refused) return B_ERROR;
    std::lock_guard lock(state_->mutex);
    if (state_->gone) return B_DEV_NOT_READY;
    const int allowed = state_->device.configurations_before_refusal;
    if (allowed >= 0 && state_->configurations_made >= allowed) return B_ERROR;
    ++state_->configurations_made;
    state_->active_configuration = index;
    return B_OK;
  }

  status_t ControlTransfer(uint8, uint8, uint16, uint16, uint16, void*) override {
    std::lock_guard lock(state_->mutex);
    if (state_->gone) return B_DEV_NOT_READY;
    const uint32 number = ++state_->control_transfers;
    if (state_->device.refused_control_transfers.count(number) != 0) return B_ERROR;
    return state_->device.control_refused ? B_ERROR : B_OK;
  }

  status_t InterruptTransfer(uint8 endpoint, void* data, uint32 length, uint32* actual) override {
    std::unique_lock lock(state_->mutex);
    for (;;) {
      if (state_->canceled.count(endpoint) != 0) return B_CANCELED;
      if (state_->gone) return B_DEV_NOT_READY;
      if (!state_->pending.empty()) break;
      ++state_->waiting;
      if (state_->rest_waiters > 0) state_->settled.notify_all();
      state_->readable.wait(lock);
      --state_->waiting;
    }
    Pending next = std::move(state_->pending.front());
    state_->pending.pop_front();
    if (next.fails) return B_ERROR;
    const uint32 count = std::min<uint32>(length, static_cast<uint32>(next.bytes.size()));
    if (count > 0) std::memcpy(data, next.bytes.data(), count);
    *actual = count;
    return B_OK;
  }

  void CancelTransfers(uint8 endpoint) override {
    std::lock_guard lock(state_->mutex);
    state_->canceled.insert(endpoint);
    state_->readable.notify_all();
    state_->settled.notify_all();
  }

 private:
  std::shared_ptr<DeviceState> state_;
};

// Whether a reader is at rest: nothing queued for it and waiting in a transfer, or gone for good.
bool ReaderAtRest(const DeviceState& state) {
  return state.gone || state.handle == nullptr || !state.canceled.empty() ||
         (state.pending.empty() && state.waiting > 0);
}

bool WaitForRest(DeviceState& state, std::chrono::milliseconds wait) {
  std::unique_lock lock(state.mutex);
  // A device nobody reads keeps its reports; there is nothing to wait for.
  if (state.handle == nullptr || internal::CountLiveThreads(state.device.name) == 0) return true;
  ++state.rest_waiters;
  const bool rested = state.settled.wait_for(lock, wait, [&] { return ReaderAtRest(state); });
  --state.rest_waiters;
  return rested;
}

}  // namespace

SimulatedDevice WheelMouse(std::string name, uint16 vendor_id) {
  SimulatedDevice device;
  device.name = std::move(name);
  device.descriptor = wheel_mouse::Descriptor(vendor_id);
  return device;
}

SimulatedBus::~SimulatedBus() = default;

std::shared_ptr<DeviceState> SimulatedBus::Find(const std::string& name) const {
  std::lock_guard lock(mutex_);
  auto found = std::find_if(plugged_.begin(), plugged_.end(),
                            [&](const auto& state) { return state->device.name == name; });
  return found != plugged_.end() ? *found : nullptr;
}

bool SimulatedBus::Plug(SimulatedDevice device, std::chrono::milliseconds wait) {
  std::shared_ptr<DeviceState> state;
  BusListener* listener;
  {
    std::lock_guard lock(mutex_);
    for (const auto& other : plugged_) {
      if (other->device.name == device.name) return false;
    }
    state = std::make_shared<DeviceState>(std::move(device));
    plugged_.push_back(state);
    listener = listener_;
    if (listener != nullptr) listener->DeviceArrived(std::make_unique<SimulatedHandle>(state));
  }
  if (listener == nullptr) return true;
  const auto deadline = Clock::now() + wait;
  if (!listener->WaitUntilDelivered(wait)) return false;
  return WaitForRest(
      *state,
      std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()),
               std::chrono::milliseconds(0)));
}

bool SimulatedBus::Unplug(const std::string& name, std::chrono::milliseconds wait) {
  std::shared_ptr<DeviceState> state;
  BusListener* listener;
  {
    std::lock_guard lock(mutex_);
    auto found = std::find_if(plugged_.begin(), plugged_.end(),
                              [&](const auto& other) { return other->device.name == name; });
    if (found == plugged_.end()) return false;
    state = *found;
    plugged_.erase(found);
    {
      std::lock_guard state_lock(state->mutex);
      state->gone = true;
      state->readable.notify_all();
      state->settled.notify_all();
    }
    listener = listener_;
    if (listener != nullptr) listener->DeviceLeft(name);
  }
  return listener == nullptr || listener->WaitUntilDelivered(wait);
}

bool SimulatedBus::Queue(const std::string& name, std::vector<uint8> bytes, int failures,
                         bool wait) {
  std::shared_ptr<DeviceState> state = Find(name);
  if (!state) return false;
  bool reader_waits;
  {
    std::lock_guard lock(state->mutex);
    const size_t capacity = state->device.endpoint_capacity;
    const int count = failures > 0 ? failures : 1;
    for (int i = 0; i < count; ++i) {
      if (capacity != 0 && state->pending.size() >= capacity) {
        ++state->dropped;
      } else if (failures > 0) {
        state->pending.push_back({{}, true});
      } else {
        state->pending.push_back({std::move(bytes), false});
      }
    }
    reader_waits = state->waiting > 0;
  }
  // Outside the lock, so the reader does not wake into a mutex this thread still holds.
  if (reader_waits) state->readable.notify_all();
  return !wait || WaitForRest(*state, kDefaultWait);
}

bool SimulatedBus::QueueReport(const std::string& name, std::vector<uint8> bytes, bool wait) {
  return Queue(name, std::move(bytes), 0, wait);
}

bool SimulatedBus::QueueFailures(const std::string& name, int count, bool wait) {
  if (count <= 0) return Find(name) != nullptr;
  return Queue(name, {}, count, wait);
}

bool SimulatedBus::WaitHandled(const std::string& name, std::chrono::milliseconds wait) {
  std::shared_ptr<DeviceState> state = Find(name);
  return state && WaitForRest(*state, wait);
}

bool SimulatedBus::WaitAllHandled(std::chrono::milliseconds wait) {
  std::vector<std::shared_ptr<DeviceState>> devices;
  {
    std::lock_guard lock(mutex_);
    devices = plugged_;
  }
  const auto deadline = Clock::now() + wait;
  for (const auto& state : devices) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (!WaitForRest(*state, std::max(left, std::chrono::milliseconds(0)))) return false;
  }
  return true;
}

uint64 SimulatedBus::DroppedReports(const std::string& name) const {
  std::shared_ptr<DeviceState> state = Find(name);
  if (!state) return 0;
  std::lock_guard lock(state->mutex);
  return state->dropped;
}

bool SimulatedBus::IsPlugged(const std::string& name) const {
  return Find(name) != nullptr;
}

std::vector<std::string> SimulatedBus::PluggedNames() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& state : plugged_) names.push_back(state->device.name);
  return names;
}

std::optional<uint32> SimulatedBus::ActiveConfiguration(const std::string& name) const {
  std::shared_ptr<DeviceState> state = Find(name);
  if (!state) return std::nullopt;
  std::lock_guard lock(state->mutex);
  return state->active_configuration;
}

std::vector<std::unique_ptr<BackendDevice>> SimulatedBus::Watch(BusListener* listener) {
  std::lock_guard lock(mutex_);
  listener_ = listener;
  std::vector<std::unique_ptr<BackendDevice>> present;
  for (const auto& state : plugged_) present.push_back(std::make_unique<SimulatedHandle>(state));
  return present;
}

void SimulatedBus::Offered(const std::string& name) {
  // One that does not settle is reported by the wait that follows the start.
  if (std::shared_ptr<DeviceState> offered = Find(name)) WaitForRest(*offered, kDefaultWait);
}

void SimulatedBus::Unwatch(BusListener* listener) {
  std::lock_guard lock(mutex_);
  if (listener_ == listener) listener_ = nullptr;
}

}  // namespace platform::usb
