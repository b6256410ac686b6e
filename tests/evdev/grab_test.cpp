// Watching and grabbing: in watch mode no device is ever taken from the desktop; in grab mode
// only the mice the roster reads are, from their first read until they are let go, and never a
// node that can type. Devices that cannot be opened or taken are named with the reason.
#include <cstring>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "evdev/EvdevTest.h"

namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

using EvdevGrabTest = testing_support::EvdevTest;

struct Devices {
  evdev_mock::MockInputDevice& accepted;
  evdev_mock::MockInputDevice& other_vendor;
  evdev_mock::MockInputDevice& keyboard;
};

Devices PlugThree(evdev_mock::MockInputBus& mock) {
  return {mock.Plug(evdev_mock::WheelMouse(5)), mock.Plug(evdev_mock::OtherVendorMouse(6)),
          mock.Plug(evdev_mock::Keyboard(7))};
}

TEST_F(EvdevGrabTest, WatchModeTakesNothingFromTheDesktop) {
  const Devices devices = PlugThree(*mock);
  StartBackend(/*grab=*/false);
  StartAddOn();
  devices.accepted.Frame({{EV_REL, REL_X, 1}});
  ASSERT_TRUE(recorder.WaitForMessages(1));
  StopAddOn();
  EXPECT_THAT(devices.accepted.Calls(), IsEmpty());
  EXPECT_THAT(devices.other_vendor.Calls(), IsEmpty());
  EXPECT_THAT(devices.keyboard.Calls(), IsEmpty());
}

// The other vendor's mouse is opened and offered, and the roster gives it no reader; the keyboard
// is not even opened.
TEST_F(EvdevGrabTest, GrabModeTakesOnlyTheMiceTheRosterReadsUntilStop) {
  const Devices devices = PlugThree(*mock);
  StartBackend(/*grab=*/true);
  StartAddOn();
  ASSERT_TRUE(devices.accepted.WaitUntilGrabbed(true));
  evdev_mock::MockInputDevice& later = mock->Plug(evdev_mock::WheelMouse(8));
  ASSERT_TRUE(later.WaitUntilGrabbed(true));
  devices.accepted.Frame({{EV_REL, REL_X, 1}});
  ASSERT_TRUE(recorder.WaitForMessages(1));
  EXPECT_THAT(recorder.Lines("thread    start"), SizeIs(2));
  EXPECT_EQ(devices.keyboard.OpenDescriptors(), 0);

  StopAddOn();
  EXPECT_THAT(devices.accepted.Calls(), ElementsAre("grab", "ungrab"));
  EXPECT_THAT(later.Calls(), ElementsAre("grab", "ungrab"));
  EXPECT_THAT(devices.other_vendor.Calls(), IsEmpty());
  EXPECT_THAT(devices.keyboard.Calls(), IsEmpty());
  EXPECT_TRUE(devices.accepted.WaitUntilClosed());
  EXPECT_TRUE(devices.other_vendor.WaitUntilClosed());
}

TEST_F(EvdevGrabTest, AGrabbedMousePulledOutIsClosed) {
  evdev_mock::MockInputDevice& mouse = mock->Plug(evdev_mock::WheelMouse());
  StartBackend(/*grab=*/true);
  StartAddOn();
  ASSERT_TRUE(mouse.WaitUntilGrabbed(true));
  mock->Unplug(mouse);
  ASSERT_TRUE(recorder.WaitForLines("thread    end"));
  EXPECT_TRUE(mouse.WaitUntilClosed()) << mouse.OpenDescriptors();
}

// Read alongside the program that has it, its events would reach the desktop twice.
TEST_F(EvdevGrabTest, AMouseAnotherProgramHasIsLeftToIt) {
  evdev_mock::InputDeviceDescription description = evdev_mock::WheelMouse();
  description.grabbed_elsewhere = true;
  evdev_mock::MockInputDevice& mouse = mock->Plug(description);
  StartBackend(/*grab=*/true);
  StartAddOn();
  // The reader tries at its first read, and then waits for its end.
  ASSERT_TRUE(WaitForComplaints(1));
  mouse.Frame({{EV_REL, REL_X, 1}});
  StopAddOn();
  EXPECT_THAT(Events(), IsEmpty());
  EXPECT_FALSE(mouse.Drained());
  EXPECT_THAT(Complaints(),
              ElementsAre("cannot take /dev/input/event5 (Logitech USB Optical Mouse) for "
                          "this program alone: Device or resource busy; it is left to the "
                          "program that has it"));
}

// One node for a keyboard and a mouse: grabbing it would take the user's typing away.
TEST_F(EvdevGrabTest, ANodeThatIsAKeyboardTooIsNeverTaken) {
  evdev_mock::InputDeviceDescription description = evdev_mock::WheelMouse();
  description.udev_keyboard = true;
  description.keys.insert(description.keys.end(), {KEY_A, KEY_ENTER});
  evdev_mock::MockInputDevice& receiver = mock->Plug(description);
  StartBackend(/*grab=*/true);
  StartAddOn();
  ASSERT_TRUE(WaitForComplaints(1));
  receiver.Frame({{EV_REL, REL_X, 1}});
  StopAddOn();
  EXPECT_THAT(receiver.Calls(), IsEmpty());
  EXPECT_THAT(Events(), IsEmpty());
  EXPECT_THAT(Complaints(), ElementsAre("/dev/input/event5 (Logitech USB Optical Mouse) is a "
                                        "keyboard as well as a mouse: it is not taken from the "
                                        "desktop, and this program leaves it alone"));
}

struct TypingCase {
  const char* name;
  uint16_t key;
};

void PrintTo(const TypingCase& c, std::ostream* out) {
  *out << c.name;
}

class EvdevTypingNodeTest : public testing_support::EvdevTest,
                            public ::testing::WithParamInterface<TypingCase> {};

// udev does not call it a keyboard, yet the node has a key that types or that the desktop acts on:
// grabbing it would take that key away.
TEST_P(EvdevTypingNodeTest, AMouseWithKeysThatTypeIsNeverTaken) {
  evdev_mock::InputDeviceDescription description = evdev_mock::WheelMouse();
  description.keys.push_back(GetParam().key);
  evdev_mock::MockInputDevice& mouse = mock->Plug(description);
  StartBackend(/*grab=*/true);
  StartAddOn();
  ASSERT_TRUE(WaitForComplaints(1));
  mouse.Frame({{EV_REL, REL_X, 1}});
  StopAddOn();
  EXPECT_THAT(mouse.Calls(), IsEmpty());
  EXPECT_THAT(Events(), IsEmpty());
  EXPECT_THAT(Complaints(),
              ElementsAre("/dev/input/event5 (Logitech USB Optical Mouse) has keys that type or "
                          "that the desktop acts on (letters, Enter, media or volume keys): it is "
                          "not taken from the desktop, and this program leaves it alone"));
}

INSTANTIATE_TEST_SUITE_P(Keys, EvdevTypingNodeTest,
                         ::testing::Values(TypingCase{"Letter", KEY_A},
                                           TypingCase{"Enter", KEY_ENTER},
                                           TypingCase{"VolumeUp", KEY_VOLUMEUP},
                                           TypingCase{"Mute", KEY_MUTE},
                                           TypingCase{"PlayPause", KEY_PLAYPAUSE}),
                         [](const auto& info) { return info.param.name; });

struct RefusalCase {
  const char* name;
  int error;
  bool tells_of_access;
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.name;
}

class EvdevRefusalTest : public testing_support::EvdevTest,
                         public ::testing::WithParamInterface<RefusalCase> {};

// The mock refuses every request on the node, as the kernel refuses to open it.
TEST_P(EvdevRefusalTest, ANodeThatCannotBeOpenedIsNamedWithTheReason) {
  evdev_mock::InputDeviceDescription description = evdev_mock::WheelMouse();
  description.refuse_with = GetParam().error;
  mock->Plug(description);
  StartBackend();
  StartAddOn();
  ASSERT_THAT(Complaints(), SizeIs(1));
  const std::string complaint = Complaints().front();
  EXPECT_THAT(complaint, HasSubstr("cannot open /dev/input/event5 (Logitech USB Optical Mouse): " +
                                   std::string(std::strerror(GetParam().error))));
  const auto fix =
      AllOf(HasSubstr("packaging/71-scrollwick-input.rules"), HasSubstr("the input group"));
  if (GetParam().tells_of_access) {
    EXPECT_THAT(complaint, fix);
  } else {
    EXPECT_THAT(complaint, Not(fix));
  }
  EXPECT_THAT(recorder.Lines("thread    start"), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Errors, EvdevRefusalTest,
                         ::testing::Values(RefusalCase{"PermissionDenied", EACCES, true},
                                           RefusalCase{"NotPermitted", EPERM, true},
                                           RefusalCase{"InputOutputError", EIO, false}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
