/*
 * Runs the add-on over an evdev backend that reads mocked input devices. SetUp makes only the
 * mock; a test plugs its devices, then calls StartBackend, which puts the backend in effect, and
 * StartAddOn after that. Complaints are collected under a mutex, and a condition variable wakes a
 * test that waits for them.
 */
#include "evdev/EvdevTest.h"

#include "platform/control/Backends.h"

namespace testing_support {

void EvdevTest::SetUp() {
  PlatformTest::SetUp();
  // umockdev's testbed has to exist before libudev looks at /sys, and outlive the backend.
  mock = std::make_unique<evdev_mock::MockInputBus>();
}

void EvdevTest::TearDown() {
  // The add-on goes while its backend still exists, and the simulated bus is put back before the
  // backend is destroyed, so the platform is not left pointing at a dead one.
  addon.reset();
  platform::usb::SetBackend(&bus);
  backend.reset();
  mock.reset();
  PlatformTest::TearDown();
}

void EvdevTest::StartBackend(bool grab) {
  platform::usb::EvdevBackend::Options options;
  options.grab = grab;
  options.complain = [this](const std::string& message) {
    {
      std::lock_guard lock(complaints_mutex_);
      complaints_.push_back(message);
    }
    complaints_changed_.notify_all();
  };
  backend = std::make_unique<platform::usb::EvdevBackend>(options);
  ASSERT_EQ(backend->InitCheck(), B_OK) << backend->InitError();
  platform::usb::SetBackend(backend.get());
}

void EvdevTest::StartAddOn() {
  addon = std::make_unique<IntelliMouseUSBInputDevice>();
  ASSERT_EQ(addon->Start(kDeviceName, nullptr), B_OK);
}

void EvdevTest::StopAddOn() {
  ASSERT_EQ(addon->Stop(kDeviceName, nullptr), B_OK);
}

std::vector<std::string> EvdevTest::Events() const {
  std::vector<std::string> events;
  for (const BMessage& message : recorder.Messages()) events.push_back(message.ToString());
  return events;
}

std::vector<std::string> EvdevTest::WaitForEvents(size_t count) const {
  // After a timeout this records a failure but goes on, so the caller still gets the events that
  // did come.
  EXPECT_TRUE(recorder.WaitForMessages(count)) << "fewer than " << count << " events came";
  return Events();
}

std::vector<std::string> EvdevTest::Complaints() const {
  std::lock_guard lock(complaints_mutex_);
  return complaints_;
}

bool EvdevTest::WaitForComplaints(size_t count) const {
  std::unique_lock lock(complaints_mutex_);
  return complaints_changed_.wait_for(lock, std::chrono::seconds(5),
                                      [&] { return complaints_.size() >= count; });
}

}  // namespace testing_support
