// The USB Kit's promises to a roster: which thread calls, what is kept, what is deleted when.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "intelliDevice/intelliDevice.h"
#include "platform/USBKit.h"
#include "platform/control/Backends.h"
#include "support/AddonTest.h"

namespace {

using platform::usb::WheelMouse;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Records each callback with the thread it came on; refuses devices whose name starts with "x".
class ProbeRoster : public USBRoster {
 public:
  ~ProbeRoster() override { Stop(); }

  status_t DeviceAdded(USBDevice* device) override {
    std::lock_guard lock(mutex);
    const bool refuse = device->Name()[0] == 'x';
    calls.push_back(std::string("+") + device->Name());
    threads.push_back(std::this_thread::get_id());
    return refuse ? B_ERROR : B_OK;
  }
  void DeviceRemoved(USBDevice* device) override {
    std::lock_guard lock(mutex);
    calls.push_back(std::string("-") + device->Name());
    threads.push_back(std::this_thread::get_id());
  }

  std::vector<std::string> Calls() {
    std::lock_guard lock(mutex);
    return calls;
  }

  std::mutex mutex;
  std::vector<std::string> calls;
  std::vector<std::thread::id> threads;
};

class UsbKitTest : public testing_support::AddonTest {};

TEST_F(UsbKitTest, PresentDevicesAreReportedOnTheCallerAndLaterOnesOnTheKitsThread) {
  ASSERT_TRUE(bus.Plug(WheelMouse("a")));
  auto broken = WheelMouse("b");
  broken.open_fails = true;
  ASSERT_TRUE(bus.Plug(broken));
  ProbeRoster roster;
  roster.Start();
  roster.Start();  // a second start does nothing
  EXPECT_THAT(roster.Calls(), ElementsAre("+a"));
  EXPECT_EQ(roster.threads[0], std::this_thread::get_id());

  ASSERT_TRUE(bus.Plug(WheelMouse("c")));
  ASSERT_TRUE(bus.Unplug("c"));
  EXPECT_THAT(roster.Calls(), ElementsAre("+a", "+c", "-c"));
  EXPECT_NE(roster.threads[1], std::this_thread::get_id());
  EXPECT_EQ(roster.threads[1], roster.threads[2]);

  roster.Stop();
  EXPECT_THAT(roster.Calls(), ElementsAre("+a", "+c", "-c", "-a"));
  EXPECT_EQ(roster.threads[3], std::this_thread::get_id());
  roster.Stop();  // nothing held, nothing reported
  EXPECT_EQ(roster.Calls().size(), 4u);
}

TEST_F(UsbKitTest, WithNoBusInstalledTheRosterWatchesAnEmptyOne) {
  ASSERT_TRUE(bus.Plug(WheelMouse("a")));
  platform::usb::SetBackend(nullptr);
  ProbeRoster roster;
  roster.Start();
  ASSERT_TRUE(bus.Plug(WheelMouse("b")));  // nobody watches the simulated bus now
  roster.Stop();
  EXPECT_THAT(roster.Calls(), IsEmpty());
}

TEST_F(UsbKitTest, ARefusedDeviceIsNeverReportedAgain) {
  ProbeRoster roster;
  roster.Start();
  ASSERT_TRUE(bus.Plug(WheelMouse("x-refused")));
  ASSERT_TRUE(bus.Unplug("x-refused"));
  roster.Stop();
  EXPECT_THAT(roster.Calls(), ElementsAre("+x-refused"));
}

TEST_F(UsbKitTest, ARestartReportsWhatIsPresentAgain) {
  ASSERT_TRUE(bus.Plug(WheelMouse("a")));
  ProbeRoster roster;
  roster.Start();
  roster.Stop();
  roster.Start();
  EXPECT_THAT(roster.Calls(), ElementsAre("+a", "-a", "+a"));
}

// A roster whose DeviceAdded does not return until the test lets it.
class StuckRoster : public USBRoster {
 public:
  ~StuckRoster() override { Stop(); }
  status_t DeviceAdded(USBDevice*) override {
    std::unique_lock lock(mutex_);
    released_.wait(lock, [&] { return free_; });
    return B_OK;
  }
  void DeviceRemoved(USBDevice*) override {}
  void Release() {
    std::lock_guard lock(mutex_);
    free_ = true;
    released_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool free_ = false;
};

TEST_F(UsbKitTest, APlugWhoseCallbackHangsGivesUpAfterItsWait) {
  StuckRoster roster;
  roster.Start();
  EXPECT_FALSE(bus.Plug(WheelMouse("a"), std::chrono::milliseconds(50)));
  roster.Release();
  EXPECT_TRUE(bus.Unplug("a"));
}

// A reader of a device kind other than the wheel mouse reads reports and drops them.
class OtherKindRoster : public USBRoster {
 public:
  explicit OtherKindRoster(IntelliMouseUSBInputDevice* owner) : owner_(owner) {}
  ~OtherKindRoster() override { Stop(); }
  status_t DeviceAdded(USBDevice* device) override {
    device->SetConfiguration(device->ConfigurationAt(0));
    readers_.push_back(std::make_unique<intelliDevice>(device, 2, owner_));
    return B_OK;
  }
  void DeviceRemoved(USBDevice*) override { readers_.clear(); }

 private:
  IntelliMouseUSBInputDevice* owner_;
  std::vector<std::unique_ptr<intelliDevice>> readers_;
};

TEST_F(UsbKitTest, ReportsOfAnotherKindMakeNoEvents) {
  IntelliMouseUSBInputDevice owner;
  WriteSettings("0\n");
  owner.read_settings_file();
  OtherKindRoster roster(&owner);
  roster.Start();
  ASSERT_TRUE(bus.WaitAllHandled());
  ASSERT_TRUE(bus.Plug(WheelMouse("m")));
  recorder.Clear();
  Report("m", {0x01, 5, 5, 1});
  EXPECT_THAT(recorder.Messages(), IsEmpty());
  EXPECT_THAT(recorder.UsbLines("control"), IsEmpty());  // already sent before the report
}

}  // namespace

namespace {

class SimulatedEndpointTest : public testing_support::AddonTest {};

// A mouse whose endpoint holds two reports keeps the first two queued before anyone reads it,
// drops and counts the third, and its reader then gets exactly the two it kept.
TEST_F(SimulatedEndpointTest, AFullEndpointDropsAndCountsWhatDoesNotFit) {
  platform::usb::SimulatedDevice mouse = platform::usb::WheelMouse("m");
  mouse.endpoint_capacity = 2;
  ASSERT_TRUE(bus.Plug(std::move(mouse)));
  for (uint8 x : {0x01, 0xff, 0x01}) ASSERT_TRUE(bus.QueueReport("m", {0, x, 0, 0}, false));
  EXPECT_EQ(bus.DroppedReports("m"), 1u);

  StartDevice();
  ASSERT_TRUE(bus.WaitHandled("m"));
  EXPECT_THAT(EventLines(),
              ElementsAre(testing_support::MoveLine(1, 0), testing_support::MoveLine(-1, 0)));
}

}  // namespace
