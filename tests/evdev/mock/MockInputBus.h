// The kernel's input devices, mocked: one umockdev testbed with its devices, plugged and pulled
// out on a test's word, and heard of by libudev's monitor as on a real system.
//
// A process has one testbed at a time, made before the backend starts and kept until it is gone.
#pragma once

#include <memory>
#include <vector>

#include "evdev/mock/MockInputDevice.h"

namespace evdev_mock {

class MockInputBus {
 public:
  MockInputBus();
  ~MockInputBus();
  MockInputBus(const MockInputBus&) = delete;
  MockInputBus& operator=(const MockInputBus&) = delete;

  // The device and its event node appear, and udev's monitor hears of them.
  MockInputDevice& Plug(InputDeviceDescription description);
  // The node hangs up, udev's "remove" goes out, and the device leaves sysfs.
  void Unplug(MockInputDevice& device);
  // For another mock's devices in the same testbed.
  UMockdevTestbed* Testbed() const { return testbed_; }

 private:
  UMockdevTestbed* testbed_;
  std::vector<std::unique_ptr<MockInputDevice>> devices_;  // pulled-out ones too
};

}  // namespace evdev_mock
