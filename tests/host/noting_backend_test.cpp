// Live mode's notes on devices plugged in while it runs: said when the roster opens them.
#include "noting_backend.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "notes.h"
#include "platform/usb/SimulatedBus.h"

namespace {

using platform::usb::BackendDevice;
using ::testing::HasSubstr;

// Opens each arrival, as the roster does first thing, and keeps it.
class OpeningListener final : public platform::usb::BusListener {
 public:
  void DeviceArrived(std::unique_ptr<BackendDevice> device) override {
    // The status has to be taken before the device is moved into the list, because the pointer is
    // empty afterwards.
    opened.push_back(device->Open());
    devices.push_back(std::move(device));
  }
  void DeviceLeft(const std::string&) override {}
  // DeviceArrived does all its work before it returns, so nothing is ever left to wait for.
  bool WaitUntilDelivered(std::chrono::milliseconds) override { return true; }

  // Runs parallel to devices: opened[i] is what Open returned for devices[i].
  std::vector<status_t> opened;
  std::vector<std::unique_ptr<BackendDevice>> devices;
};

struct Arrival {
  const char* name;
  platform::usb::SimulatedDevice device;
  Verbosity verbosity;
  std::string note;  // empty: nothing said
};

class NotingBackendTest : public ::testing::TestWithParam<Arrival> {};

TEST_P(NotingBackendTest, SaysWhatBecameOfAPluggedInDevice) {
  platform::usb::SimulatedBus bus;
  NotingBackend noting(bus);
  OpeningListener listener;
  // Nothing is plugged in yet, so the list of present devices is empty and the mouse below has to
  // come through DeviceArrived.
  EXPECT_TRUE(noting.Watch(&listener).empty());
  notes::SetVerbosity(GetParam().verbosity);
  ::testing::internal::CaptureStderr();
  // The captured text is read right after this call with no wait, so the test relies on the
  // arrival being delivered, and the device opened, before Plug returns.
  ASSERT_TRUE(bus.Plug(GetParam().device));
  const std::string said = ::testing::internal::GetCapturedStderr();
  notes::SetVerbosity(Verbosity::kNormal);
  // The listener is declared last and so destroyed first; it has to be taken off before that
  // happens.
  noting.Unwatch(&listener);

  ASSERT_EQ(listener.devices.size(), 1u);
  EXPECT_EQ(listener.devices[0]->Name(), GetParam().device.name);
  // The wrapper passes the real status on in each case, including those where the failure goes
  // unmentioned because of the vendor or the quiet setting.
  EXPECT_EQ(listener.opened[0], GetParam().device.open_fails ? B_ERROR : B_OK);
  if (GetParam().note.empty()) {
    EXPECT_EQ(said, "");
  } else {
    EXPECT_THAT(said, HasSubstr(GetParam().note));
  }
}

// Works on its own copy, so it can wrap a WheelMouse call right inside a table row.
platform::usb::SimulatedDevice Failing(platform::usb::SimulatedDevice device) {
  device.open_fails = true;
  return device;
}

INSTANTIATE_TEST_SUITE_P(
    Devices, NotingBackendTest,
    ::testing::Values(
        Arrival{"MouseThatOpens", platform::usb::WheelMouse("m1"), Verbosity::kNormal, ""},
        Arrival{"MouseThatOpensVerbose", platform::usb::WheelMouse("m1"), Verbosity::kVerbose,
                "input_server: m1 (045e:0040) plugged in: taken: a wheel mouse the add-on reads"},
        Arrival{"MouseThatDoesNotOpen", Failing(platform::usb::WheelMouse("m2", 0x046D)),
                Verbosity::kNormal,
                "input_server: m2 (046d:0040) plugged in may be a wheel mouse, but cannot be "
                "opened: B_ERROR; fix: "},
        Arrival{"OtherVendorThatDoesNotOpen", Failing(platform::usb::WheelMouse("h1", 0x1D6B)),
                Verbosity::kNormal, ""},
        Arrival{"MouseThatDoesNotOpenQuiet", Failing(platform::usb::WheelMouse("m3")),
                Verbosity::kQuiet, ""}),
    [](const auto& info) { return info.param.name; });

TEST(NotingBackendTest, LeavesTheDevicesPresentAtTheStartAsTheyAre) {
  platform::usb::SimulatedBus bus;
  // Plugged in before Watch, the mouse is handed back in the returned list rather than announced
  // as an arrival, and opening it adds no "plugged in" note.
  ASSERT_TRUE(bus.Plug(platform::usb::WheelMouse("m1")));
  NotingBackend noting(bus);
  OpeningListener listener;
  ::testing::internal::CaptureStderr();
  const auto present = noting.Watch(&listener);
  ASSERT_EQ(present.size(), 1u);
  EXPECT_EQ(present[0]->Open(), B_OK);
  noting.Unwatch(&listener);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
