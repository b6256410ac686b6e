// The libusb backend on its own, below the kit: hot-plug reaching the listener, and interrupt
// transfers that wait, deliver what the device sent in order, keep a request with the device while
// the reader is late, and end at once when cancelled, with nothing left in flight.
#include <array>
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

  // The device that arrived by that name, handed over to the caller.
  std::unique_ptr<BackendDevice> Take(const std::string& name) {
    std::lock_guard lock(mutex_);
    for (auto& device : devices_) {
      if (device && device->Name() == name) return std::move(device);
    }
    return nullptr;
  }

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
  // Both requests in flight were discarded and given back before the reader returned.
  EXPECT_THAT(mouse.Calls(), ::testing::Contains("discard 81").Times(2));
  EXPECT_EQ(mouse.UrbsInFlight(), 0u);
  // A report now is not read: every later transfer ends at once, without reaching the device.
  mouse.QueueReport({0x01, 0x00, 0x00, 0x00});
  uint8 buffer[4];
  uint32 length = 0;
  EXPECT_EQ(device->InterruptTransfer(0x81, buffer, sizeof buffer, &length), B_CANCELED);
  EXPECT_EQ(mouse.InterruptRequestsSubmitted(), usb_mock::kReaderRequests);
}

// A reader away (handling a report, or running a button's command) when it is cancelled: the
// device has answered the request left in flight, and nobody has reaped the answer yet. The next
// read ends at once, the answer is dropped and nothing stays with the device.
TEST_F(LibusbBackendTest, CancellationWhileTheReaderIsAwayLeavesNothingInFlight) {
  usb_mock::MockUsbDevice& mouse = PlugFixtureMouse();
  StartBackend();
  auto device = OpenMouse();
  ASSERT_TRUE(device);
  mouse.QueueReport({0x01, 0x00, 0x00, 0x00});
  uint8 buffer[4];
  uint32 length = 0;
  ASSERT_EQ(device->InterruptTransfer(0x81, buffer, sizeof buffer, &length), B_OK);
  mouse.QueueReport({0x02, 0x00, 0x00, 0x00});  // answers the request still in flight
  ASSERT_EQ(mouse.ReportsQueued(), 0u);

  device->CancelTransfers(0x81);
  EXPECT_EQ(device->InterruptTransfer(0x81, buffer, sizeof buffer, &length), B_CANCELED);
  EXPECT_EQ(mouse.UrbsInFlight(), 0u);
  EXPECT_EQ(mouse.InterruptRequestsSubmitted(), usb_mock::kReaderRequests);
}

// Two reports that come before the waiting reader has woken each find a request of their own, so
// the device is never left without one, and the reader gets both, in the order they came.
TEST_F(LibusbBackendTest, ReportsAheadOfTheReaderAreDeliveredInOrder) {
  usb_mock::MockUsbDevice& mouse = PlugFixtureMouse();
  StartBackend();
  auto device = OpenMouse();
  ASSERT_TRUE(device);
  const auto read = [&] {
    std::array<uint8, 4> buffer{};
    uint32 length = 0;
    const status_t status = device->InterruptTransfer(0x81, buffer.data(), sizeof buffer, &length);
    return std::make_pair(status, buffer[0]);
  };
  for (uint8 round = 0; round < 3; ++round) {
    auto first = std::async(std::launch::async, read);
    ASSERT_TRUE(mouse.WaitForReader());
    const uint8 tag = static_cast<uint8>(2 * round + 1);
    mouse.QueueReport({tag, 0x00, 0x00, 0x00});
    mouse.QueueReport({static_cast<uint8>(tag + 1), 0x00, 0x00, 0x00});
    EXPECT_EQ(mouse.ReportsQueued(), 0u) << "a report found no request waiting";
    EXPECT_EQ(first.get(), std::make_pair(status_t{B_OK}, tag));
    EXPECT_EQ(read(), std::make_pair(status_t{B_OK}, static_cast<uint8>(tag + 1)));
  }
  // Each read but the first gave one request back to the device.
  EXPECT_EQ(mouse.InterruptRequestsSubmitted(), usb_mock::kReaderRequests + 5);
}

// A reader that does not come back for its report (a button's shell command can run for seconds)
// holds up neither hot-plug nor another mouse: every device's events are handled by the threads
// that wait for that device, and hot-plug by the session's own thread.
TEST_F(LibusbBackendTest, AReaderAwayHoldsUpNeitherHotPlugNorAnotherMouse) {
  usb_mock::MockUsbDevice& mouse = PlugFixtureMouse();
  StartBackend();
  auto device = OpenMouse();
  ASSERT_TRUE(device);
  uint8 buffer[4];
  uint32 length = 0;
  mouse.QueueReport({0x01, 0x00, 0x00, 0x00});
  ASSERT_EQ(device->InterruptTransfer(0x81, buffer, sizeof buffer, &length), B_OK);
  mouse.QueueReport({0x02, 0x00, 0x00, 0x00});  // left unread while the reader is away

  usb_mock::MockUsbDevice& other = Plug(usb_mock::DeviceSpec{.address = 3});
  ASSERT_THAT(listener.WaitForArrivals(1), ElementsAre("001/003"));
  auto second = listener.Take("001/003");
  ASSERT_TRUE(second);
  ASSERT_EQ(second->Open(), B_OK);
  ASSERT_EQ(second->SetConfiguration(0), B_OK);
  other.QueueReport({0x07, 0x00, 0x00, 0x00});
  EXPECT_EQ(second->InterruptTransfer(0x81, buffer, sizeof buffer, &length), B_OK);
  EXPECT_EQ(buffer[0], 0x07);
  second.reset();
  Unplug(other);
  EXPECT_THAT(listener.WaitForRemovals(1), ElementsAre("001/003"));

  // Back, the first reader finds its report where it was.
  EXPECT_EQ(device->InterruptTransfer(0x81, buffer, sizeof buffer, &length), B_OK);
  EXPECT_EQ(buffer[0], 0x02);
}

}  // namespace
