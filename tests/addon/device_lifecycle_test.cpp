// The device object's life: construction order and presets, preferences and Control, the log file,
// and stopping and destruction in any order.
#include <filesystem>
#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "intelliDriver/IntelliMouseUSBInputDevice.h"
#include "intelliDriver/button_action.h"
#include "platform/InputPreferences.h"
#include "platform/control/Preferences.h"
#include "support/PlatformTest.h"

// Declared by hand with C linkage, so the name is not mangled and the linker finds the add-on's
// own entry point.
extern "C" BInputServerDevice* instantiate_input_device();

namespace {

using platform::Preference;
using ::testing::ElementsAre;

class DeviceLifecycleTest : public testing_support::PlatformTest {
 protected:
  // Builds the device through the entry point rather than its constructor, and takes ownership of
  // the result. The cast relies on the entry point making this very class, as it returns just the
  // base pointer.
  std::unique_ptr<IntelliMouseUSBInputDevice> Create() {
    return std::unique_ptr<IntelliMouseUSBInputDevice>(
        static_cast<IntelliMouseUSBInputDevice*>(instantiate_input_device()));
  }
};

TEST_F(DeviceLifecycleTest, RegistersOnePointingDeviceAsTheLastStep) {
  // The preference and the settings have to be in place before Create, since the device reads both
  // while it is constructed.
  platform::SetPreference(Preference::kClickSpeed, 250000);
  WriteSettings("0\n1\n2\n5\n43\n");
  auto device = Create();

  ASSERT_EQ(recorder.Registrations().size(), 1u);
  EXPECT_EQ(recorder.Registrations()[0].name, "USB IntelliMouse");
  EXPECT_EQ(recorder.Registrations()[0].type, B_POINTING_DEVICE);
  EXPECT_EQ(recorder.Registrations()[0].cookie, nullptr);
  // By the time it registers, preferences and settings are in place and the log is open.
  EXPECT_EQ(device->GetClickSpeed(), 250000);
  // Lines of the settings file count from button 0, so the fourth line, 5, belongs to button 3.
  EXPECT_EQ(device->ActionAt(3).GetType(), ACTION_COPY);
  EXPECT_EQ(recorder.Lines().back(), R"(register  "USB IntelliMouse" pointing)");
  EXPECT_EQ(device->InitCheck(), B_OK);
}

TEST_F(DeviceLifecycleTest, FailedQueriesKeepThePresets) {
  platform::FailPreference(Preference::kClickSpeed);
  platform::FailPreference(Preference::kMouseSpeed);
  auto device = Create();
  // These are the values the device has before it asks for any preference; a failed query has to
  // leave them as they are.
  EXPECT_EQ(device->GetClickSpeed(), 100000);
  EXPECT_EQ(device->GetMouseSpeed(), 0);
}

TEST_F(DeviceLifecycleTest, InitCheckIgnoresAFailedRegistration) {
  recorder.SetRegisterResult(B_ERROR);
  auto device = Create();
  EXPECT_EQ(device->InitCheck(), B_OK);
}

TEST_F(DeviceLifecycleTest, EveryButtonStartsWithNoAction) {
  auto device = Create();  // no settings file
  for (int index = 0; index < kButtonCount; ++index) {
    EXPECT_EQ(device->ActionAt(index).GetType(), ACTION_NONE);
    EXPECT_FALSE(device->ActionAt(index).IsDown());
  }
}

TEST_F(DeviceLifecycleTest, ControlRefreshesOnlyThePreferenceNamed) {
  auto device = Create();
  platform::SetPreference(Preference::kClickSpeed, 300000);
  platform::SetPreference(Preference::kMouseSpeed, 8192);
  platform::SetPreference(Preference::kMouseAcceleration, 7);
  // Everything is changed after construction, so each assertion below shows whether a given
  // Control call read the new value or left the old one.
  WriteSettings("15\n");

  // None of these codes names a preference. The cookie is no valid address, so a Control that
  // followed it would be likely to crash here.
  for (uint32 code : {0u, 1u, 5u, 6u, 10u, 0xffffffffu}) {
    EXPECT_EQ(device->Control("x", reinterpret_cast<void*>(1), code, nullptr), B_OK);
  }
  EXPECT_EQ(device->GetClickSpeed(), platform::kDefaultClickSpeed);
  EXPECT_EQ(device->GetMouseSpeed(), platform::kDefaultMouseSpeed);
  EXPECT_EQ(device->GetMouseAccel(), platform::kDefaultMouseAcceleration);
  EXPECT_EQ(device->ActionAt(0).GetType(), ACTION_NONE);

  EXPECT_EQ(device->Control(nullptr, nullptr, B_MOUSE_SPEED_CHANGED, nullptr), B_OK);
  EXPECT_EQ(device->GetMouseSpeed(), 8192);
  // The new click speed, 300000, is already waiting, but a change of mouse speed must not pick it
  // up.
  EXPECT_EQ(device->GetClickSpeed(), platform::kDefaultClickSpeed);

  EXPECT_EQ(device->Control(nullptr, nullptr, B_CLICK_SPEED_CHANGED, nullptr), B_OK);
  EXPECT_EQ(device->GetClickSpeed(), 300000);
  EXPECT_EQ(device->ActionAt(0).GetType(), ACTION_NONE);

  // Only an acceleration change re-reads the settings file.
  EXPECT_EQ(device->Control(nullptr, nullptr, B_MOUSE_ACCELERATION_CHANGED, nullptr), B_OK);
  EXPECT_EQ(device->GetMouseAccel(), 7);
  EXPECT_EQ(device->ActionAt(0).GetType(), ACTION_NEXT_WORKSPACE);
}

TEST_F(DeviceLifecycleTest, FailedQueryThroughControlLeavesTheValue) {
  // Set before construction, so the device holds 8192 and not its preset of 0. A failed query that
  // fell back to the preset would show.
  platform::SetPreference(Preference::kMouseSpeed, 8192);
  auto device = Create();
  platform::FailPreference(Preference::kMouseSpeed);
  device->Control(nullptr, nullptr, B_MOUSE_SPEED_CHANGED, nullptr);
  EXPECT_EQ(device->GetMouseSpeed(), 8192);
}

TEST_F(DeviceLifecycleTest, LogFromAnEarlierRunIsEmptiedAtConstruction) {
  WriteBootFile(kLogPath, "Wheel: 1Wheel: 2");
  auto device = Create();
  EXPECT_EQ(ReadBootFile(kLogPath), "");
  device->Log("abc");
  device->Log("def");
  // The log is read while the device still exists, so each text has to reach the file at once; the
  // two are joined without a separator.
  EXPECT_EQ(ReadBootFile(kLogPath), "abcdef");
}

TEST_F(DeviceLifecycleTest, WorksWithoutALogFile) {
  // With a plain file in place of the directory, no file can be created below it, so the log
  // cannot be opened.
  std::filesystem::remove_all(boot_directory + "/home");
  WriteBootFile("/boot/home", "a file where the directory should be");
  auto device = Create();
  device->do_wheel(1);  // the write fails silently and the event still goes out
  ASSERT_EQ(recorder.Messages().size(), 1u);
  EXPECT_EQ(recorder.Messages()[0].what, B_MOUSE_WHEEL_CHANGED);
}

TEST_F(DeviceLifecycleTest, StopAndDestructionInAnyOrderAreHarmless) {
  {
    // Each block destroys its device before the next is built. This one is stopped without ever
    // having been started.
    auto never_started = Create();
    EXPECT_EQ(never_started->Stop(nullptr, nullptr), B_OK);
  }
  {
    auto device = Create();
    // Start and Stop are each called twice, then both shutdown calls follow, and the destructor
    // runs on a device that is already shut down.
    EXPECT_EQ(device->Start("any", reinterpret_cast<void*>(42)), B_OK);
    EXPECT_EQ(device->Start("again", nullptr), B_OK);
    EXPECT_EQ(device->Stop("any", nullptr), B_OK);
    EXPECT_EQ(device->Stop("any", nullptr), B_OK);
    EXPECT_EQ(device->SystemShuttingDown(), B_OK);
    device->IntelliShutdown();
  }
  // Neither started nor stopped: the destructor alone has to cope with it at the end of the test.
  auto untouched = Create();
}

}  // namespace
