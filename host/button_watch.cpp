/*
 * Wraps each device the inner backend hands over, those present when Watch is called and those the
 * relay receives later. A wrapper passes calls on to the real device and notes two things on the
 * way: the verdict when it is opened, and button changes in its reports. Reader threads and the
 * service meet in Shared, where codes and flags are atomics, the list of mice is under a mutex,
 * and presses and wake-ups go through one queue.
 */
#include "button_watch.h"

#include <algorithm>
#include <cstring>

#include "recording/DeviceListing.h"
#include "usbRoster/mouse_rules.h"

using platform::usb::BackendDevice;

struct ButtonWatch::Shared {
  Shared(std::string prefix, const char* fix)
      : node_prefix(std::move(prefix)), permission_fix(fix) {}

  // A device opened again replaces its own entry in place, so it is listed once and keeps its
  // position. The lock is released before the wake, so the woken thread need not wait for it.
  void Opened(uint64_t id, WatchedMouse mouse) {
    {
      std::lock_guard lock(mice_mutex);
      const auto known = std::find_if(mice.begin(), mice.end(),
                                      [&](const auto& entry) { return entry.first == id; });
      if (known != mice.end()) {
        known->second = std::move(mouse);
      } else {
        mice.emplace_back(id, std::move(mouse));
      }
    }
    MiceChanged();
  }

  void Gone(uint64_t id) {
    {
      std::lock_guard lock(mice_mutex);
      const auto known = std::find_if(mice.begin(), mice.end(),
                                      [&](const auto& entry) { return entry.first == id; });
      if (known == mice.end()) return;  // never opened
      mice.erase(known);
    }
    MiceChanged();
  }

  // The flag goes up before the wake. The other way round, a woken thread could find it still
  // false and go back to sleep with the change untold.
  void MiceChanged() {
    mice_changed.store(true);
    presses.Wake();
  }

  const std::string node_prefix;
  const char* const permission_fix;
  std::array<std::atomic<int32>, kButtonCount> codes{};
  std::atomic<bool> listening{false};
  std::atomic<bool> mice_changed{false};
  // Entries are matched by number, not name: a name may come back while an older wrapper that bore
  // it still lives, and Gone must remove only its own entry.
  std::atomic<uint64_t> next_id{0};
  PressQueue presses;

  mutable std::mutex mice_mutex;
  std::vector<std::pair<uint64_t, WatchedMouse>> mice;  // by the device they came from
};

// One device as the kit has it. Its reader is one thread at a time, so the bits of the report
// before need no guard.
class ButtonWatch::Device final : public ForwardingDevice {
 public:
  Device(std::unique_ptr<BackendDevice> inner, std::shared_ptr<Shared> shared)
      : ForwardingDevice(std::move(inner)), shared_(std::move(shared)), id_(shared_->next_id++) {
    const std::string& name = Name();
    // A longer name is cut, and the last byte of the array is never written. Done once here so
    // that the report path copies no name from the device.
    std::memcpy(press_.mouse.data(), name.data(), std::min(name.size(), press_.mouse.size() - 1));
  }
  ~Device() override { shared_->Gone(id_); }

  // The roster opens every device it is offered, first thing: what its rules make of the device
  // is known from here on.
  status_t Open() override {
    const status_t status = Inner().Open();
    // The status of the open is part of what is judged, so a device that failed to open is listed
    // too, with its reason. The caller gets that status unchanged.
    const platform::usb::SurveyedDevice surveyed{
        platform::usb::DescribeDevice(Name(), Descriptor()), status};
    const DeviceVerdict verdict = JudgeDevice(surveyed, shared_->permission_fix);
    shared_->Opened(
        id_, WatchedMouse{
                 Name(), Descriptor().vendor_id, Descriptor().product_id,
                 shared_->node_prefix + Name(), verdict.taken,
                 verdict.fix.empty() ? verdict.reason : verdict.reason + "; fix: " + verdict.fix});
    return status;
  }

  status_t InterruptTransfer(uint8 endpoint, void* data, uint32 length,
                             uint32* actual_length) override {
    const status_t status = Inner().InterruptTransfer(endpoint, data, length, actual_length);
    // The add-on's reader takes only whole reports, and keeps the bits of the last whole one.
    if (status != B_OK || actual_length == nullptr || *actual_length < kWheelReportSize) {
      return status;
    }
    // The low kButtonCount bits; for a count of 5 the mask would be 0x1F.
    constexpr uint8 kButtonBits = (1u << kButtonCount) - 1;
    const uint8 buttons = static_cast<const uint8*>(data)[0] & kButtonBits;
    if (buttons == previous_) return status;
    const uint8 changed = buttons ^ previous_;
    // Kept up to date even when nobody listens, so the first change after listening starts is
    // measured against the real state. Going from 0b001 to 0b101 gives changed 0b100: button 2
    // went down, button 0 is still held.
    previous_ = buttons;
    if (shared_->listening.load(std::memory_order_relaxed)) Queue(changed, buttons);
    return status;
  }

 private:
  // In the order the add-on performs them: by button.
  void Queue(uint8 changed, uint8 buttons) {
    for (int button = 0; button < kButtonCount; ++button) {
      const uint8 mask = static_cast<uint8>(1u << button);
      if ((changed & mask) == 0) continue;
      press_.button = button;
      press_.pressed = (buttons & mask) != 0;
      // The code is the one in force at this change, so a release can carry another code than its
      // press if SetCodes ran between them.
      press_.code = shared_->codes[button].load(std::memory_order_relaxed);
      shared_->presses.Push(press_);
    }
  }

  const std::shared_ptr<Shared> shared_;
  const uint64_t id_;
  uint8 previous_ = 0;
  ButtonTransition press_;  // the mouse's name filled in once
};

ButtonWatch::ButtonWatch(platform::usb::Backend& inner, std::string node_prefix,
                         const char* permission_fix)
    : inner_(inner),
      shared_(std::make_shared<Shared>(std::move(node_prefix), permission_fix)),
      relay_([shared = shared_](std::unique_ptr<BackendDevice> device) {
        // The lambda holds its own reference to the shared state, not `this`. shared_ is declared
        // before relay_, so it is already set when it is captured.
        return std::make_unique<Device>(std::move(device), shared);
      }) {
  for (std::atomic<int32>& code : shared_->codes) code.store(ACTION_NONE);
}

ButtonWatch::~ButtonWatch() = default;

std::vector<std::unique_ptr<BackendDevice>> ButtonWatch::Watch(
    platform::usb::BusListener* listener) {
  // Set before the inner watch starts, so a device that arrives before that call returns already
  // has a listener to go to. Unwatch undoes the two in reverse order.
  relay_.SetListener(listener);
  std::vector<std::unique_ptr<BackendDevice>> present = inner_.Watch(&relay_);
  for (std::unique_ptr<BackendDevice>& device : present) {
    device = std::make_unique<Device>(std::move(device), shared_);
  }
  return present;
}

void ButtonWatch::Unwatch(platform::usb::BusListener* listener) {
  if (relay_.Listener() != listener) return;  // not the watch this backend serves
  inner_.Unwatch(&relay_);
  relay_.SetListener(nullptr);
}

// The codes are stored one by one, so a reader may briefly see new codes for some buttons and old
// ones for others.
void ButtonWatch::SetCodes(const std::array<int32, kButtonCount>& codes) {
  for (int button = 0; button < kButtonCount; ++button) {
    shared_->codes[button].store(codes[button], std::memory_order_relaxed);
  }
}

void ButtonWatch::SetListening(bool listening) {
  shared_->listening.store(listening, std::memory_order_relaxed);
}

std::vector<WatchedMouse> ButtonWatch::Mice() const {
  std::lock_guard lock(shared_->mice_mutex);
  std::vector<WatchedMouse> mice;
  for (const auto& entry : shared_->mice) mice.push_back(entry.second);
  return mice;
}

// Reading and clearing are one step, so a change that comes meanwhile is not lost; several changes
// may fold into one true. Call this before Mice(): in the other order, a change between the two
// would be cleared without being seen.
bool ButtonWatch::TakeMiceChanged() {
  return shared_->mice_changed.exchange(false);
}

PressQueue& ButtonWatch::Presses() {
  return shared_->presses;
}
