// The host's hold on the add-on's one device: creation, the lifecycle calls and destruction, as the
// input server makes them. The script runner and the signal thread both call in, so every call is
// made under one lock and never overlaps another.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/InputServerDevice.h"
#include "platform/control/Observer.h"

class DeviceHost {
 public:
  // The device the add-on registered, to which Start, Stop and Control are addressed.
  using RegisteredDevice = std::function<std::optional<platform::RegisteredDevice>()>;

  // `instantiate` is the add-on's entry point: an opened module's, or one linked in.
  DeviceHost(instantiate_input_device_func instantiate, RegisteredDevice registered)
      : instantiate_(instantiate), registered_(std::move(registered)) {}
  // Destroys a loaded device.
  ~DeviceHost() { Unload(); }

  // instantiate_input_device, then InitCheck. A device that fails InitCheck is destroyed again,
  // as the input server drops it. False, with `error`, when no usable device came of it.
  bool Load(std::string& error);
  bool IsLoaded() const;

  // Each returns false when no device is loaded.
  bool Start();
  bool Stop();
  bool Shutdown();
  bool Control(uint32 code);
  bool Unload();

  DeviceHost(const DeviceHost&) = delete;
  DeviceHost& operator=(const DeviceHost&) = delete;

 private:
  // Calls `call` with the device and its registered name and cookie, under the lock.
  bool WithDevice(const std::function<void(BInputServerDevice&, const char*, void*)>& call);

  const instantiate_input_device_func instantiate_;
  const RegisteredDevice registered_;
  mutable std::mutex mutex_;
  BInputServerDevice* device_ = nullptr;
};
