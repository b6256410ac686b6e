// A test's platform over mocked input devices driven through the evdev backend, with the add-on on
// top.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "evdev/mock/MockInputBus.h"
#include "intelliDriver/IntelliMouseUSBInputDevice.h"
#include "platform/usb/evdev/EvdevBackend.h"
#include "support/PlatformTest.h"

namespace testing_support {

class EvdevTest : public PlatformTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The backend starts here, after the devices present at the start have been plugged in.
  void StartBackend(bool grab = false);
  // Makes the device object with the backend in effect and starts it.
  void StartAddOn();
  void StopAddOn();

  // The enqueued messages as text, in order.
  std::vector<std::string> Events() const;
  // Until `count` messages have been enqueued in all; their text, in order.
  std::vector<std::string> WaitForEvents(size_t count) const;
  // What the backend told the user.
  std::vector<std::string> Complaints() const;
  // Until the backend has told the user `count` things; false after a few seconds without.
  bool WaitForComplaints(size_t count) const;

  std::unique_ptr<evdev_mock::MockInputBus> mock;
  std::unique_ptr<platform::usb::EvdevBackend> backend;
  std::unique_ptr<IntelliMouseUSBInputDevice> addon;

 private:
  mutable std::mutex complaints_mutex_;
  mutable std::condition_variable complaints_changed_;
  std::vector<std::string> complaints_;
};

}  // namespace testing_support
