// What live mode knows of its mice while it runs, for the live service: a backend in front of the
// session's bus that wraps every device the kit is given, present at the start or plugged in
// later.
//
// It keeps what the roster's rules make of each device once the roster has opened it
// (device_verdict.h), until the kit lets go of the device. And it reads the button bits of each
// report on its way to the add-on's reader, as the reader compares them with the report before:
// while someone listens, each change is queued with the action the button has.
//
// What a report costs its reader thread: one compare of the button bits with the report before.
// On a change, one atomic load; only while the service listens, a short lock and, for a change
// that finds the queue empty, a write to an eventfd. Nothing allocates on that path.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device_verdict.h"
#include "forwarding_device.h"
#include "intelliDriver/action_codes.h"
#include "platform/usb/Backend.h"
#include "press_queue.h"

struct WatchedMouse {
  std::string name;  // the device's name on its bus: "input/event5", "001/004"
  uint16 vendor_id = 0;
  uint16 product_id = 0;
  std::string node;  // "/dev/input/event5"
  bool taken = false;
  std::string verdict;  // "taken: ...", "not taken: ..." or "cannot be opened: ...; fix: ..."

  bool operator==(const WatchedMouse&) const = default;
};

class ButtonWatch final : public platform::usb::Backend {
 public:
  // A device's node is `node_prefix` and its name ("/dev/" for evdev's "input/event5").
  // `permission_fix` is the bus's (device_verdict.h).
  ButtonWatch(platform::usb::Backend& inner, std::string node_prefix,
              const char* permission_fix = kPermissionFix);
  ~ButtonWatch() override;

  std::vector<std::unique_ptr<platform::usb::BackendDevice>> Watch(
      platform::usb::BusListener* listener) override;
  void Unwatch(platform::usb::BusListener* listener) override;
  void Offered(const std::string& name) override { inner_.Offered(name); }

  // The action code each button's changes are told with; any thread.
  void SetCodes(const std::array<int32, kButtonCount>& codes);
  // Whether the readers queue their changes; off, a change costs them one load.
  void SetListening(bool listening);

  // The devices the roster has opened, in that order, while the kit has them.
  std::vector<WatchedMouse> Mice() const;
  // True once after the mice changed; the queue's descriptor is woken for it.
  bool TakeMiceChanged();
  PressQueue& Presses();

  ButtonWatch(const ButtonWatch&) = delete;
  ButtonWatch& operator=(const ButtonWatch&) = delete;

 private:
  class Device;
  struct Shared;

  platform::usb::Backend& inner_;
  // Devices keep it: the kit may destroy one after the watch is over.
  const std::shared_ptr<Shared> shared_;
  WrappingRelay relay_;
};
