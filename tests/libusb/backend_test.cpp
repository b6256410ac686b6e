// The libusb backend on its own, below the kit: hot-plug reaching the listener, and interrupt
// transfers that wait, deliver what the device sent and end at once when cancelled.
#include <condition_variable>
#include <future>
#include <mutex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "libusb/LibusbTest.h"

namespace {

using platform::usb::BackendDevice;
using ::testing::ElementsAre;

class CollectingListener final : public platform::usb::BusListener {
 public:
  void DeviceArrived(std::unique_ptr<BackendDevice> device) override {
    std::lock_guard lock(mutex_);
    arrived_.push_back(device->Name());
    devices_.push_back(std::move(device));
    changed_.notify_all();
  }
  void DeviceLeft(const std::string& name) override {
    std::lock_guard lock(mutex_);
    left_.push_back(name);
    changed_.notify_all();
  }
  bool WaitUntilDelivered(std::chrono::milliseconds) override { return true; }

  // Devices keep libusb running, which has to end before the mocked bus does.
  void Clear() {
    std::lock_guard lock(mutex_);
    devices_.clear();
  }

  std::vector<std::string> WaitForArrivals(size_t count) { return Wait(arrived_, count); }
  std::vector<std::string> WaitForRemovals(size_t count) { return Wait(left_, count); }

 private:
  std::vector<std::string> Wait(const std::vector<std::string>& names, size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, usb_mock::kWaitBound, [&] { return names.size() >= count; });
    return names;
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::unique_ptr<BackendDevice>> devices_;
  std::vector<std::string> arrived_;
  std::vector<std::string> left_;
};

class LibusbBackendTest : public testing_support::LibusbTest {
 protected:
  // The mouse as the backend hands it over, opened and configured.
  std::unique_ptr<BackendDevice> OpenMouse() {
    std::unique_ptr<BackendDevice> found;
    for (auto& device : backend->Watch(&listener)) {
      if (device->Name() == "001/002") found = std::move(device);
    }
    EXPECT_TRUE(found);
    if (!found) return nullptr;
    EXPECT_EQ(found->Open(), B_OK);
    EXPECT_EQ(found->SetConfiguration(0), B_OK);
    return found;
  }

  void TearDown() override {
    if (backend) backend->Unwatch(&listener);
    listener.Clear();
    LibusbTest::TearDown();
  }

  CollectingListener listener;
};

TEST_F(LibusbBackendTest, HotPlugReachesTheListener) {
  StartBackend();
  EXPECT_THAT(backend->Watch(&listener), ::testing::SizeIs(1));  // the root hub
  usb_mock::MockUsbDevice& mouse = PlugFixtureMouse();
  EXPECT_THAT(listener.WaitForArrivals(1), ElementsAre("001/002"));
  Unplug(mouse);
  EXPECT_THAT(listener.WaitForRemovals(1), ElementsAre("001/002"));
}

TEST_F(LibusbBackendTest, InterruptTransferDeliversWhatTheDeviceSent) {
  usb_mock::MockUsbDevice& mouse = PlugFixtureMouse();
  StartBackend();
  auto device = OpenMouse();
  ASSERT_TRUE(device);
  mouse.QueueReport({0xaa, 0xbb});
  uint8 buffer[4] = {};
  uint32 length = 99;
  EXPECT_EQ(device->InterruptTransfer(0x81, buffer, sizeof buffer, &length), B_OK);
  EXPECT_EQ(length, 2u);
  EXPECT_EQ(buffer[0], 0xaa);
  EXPECT_EQ(buffer[1], 0xbb);
}

TEST_F(LibusbBackendTest, CancellationEndsAWaitingTransferAndStays) {
  usb_mock::MockUsbDevice& mouse = PlugFixtureMouse();
  StartBackend();
  auto device = OpenMouse();
  ASSERT_TRUE(device);
  auto waiting = std::async(std::launch::async, [&] {
    uint8 buffer[4];
    uint32 length = 0;
    return device->InterruptTransfer(0x81, buffer, sizeof buffer, &length);
  });
  ASSERT_TRUE(mouse.WaitForReader());

  device->CancelTransfers(0x81);
  EXPECT_EQ(waiting.get(), B_CANCELED);
  EXPECT_EQ(mouse.UrbsInFlight(), 0u);
  // A report now is not read: every later transfer ends at once, without reaching the device.
  mouse.QueueReport({0x01, 0x00, 0x00, 0x00});
  uint8 buffer[4];
  uint32 length = 0;
  EXPECT_EQ(device->InterruptTransfer(0x81, buffer, sizeof buffer, &length), B_CANCELED);
  EXPECT_EQ(mouse.InterruptRequestsSubmitted(), 1u);
}

}  // namespace
