// A host that grabs its mice and delivers through uinput (`--usb evdev --deliver uinput`), on
// mocked input devices and a mocked /dev/uinput in one testbed: what the add-on's reports cannot
// carry reaches the virtual pointer unchanged and in order with the add-on's own events, and a
// mouse pulled out lets go at once of what it held, and of nothing another mouse holds.
#include <csignal>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "evdev/EvdevLiveHostTest.h"
#include "uinput/FrameText.h"
#include "uinput/mock/MockUinput.h"

namespace {

using host_testing::Comparable;
using ::testing::ElementsAre;
using ::testing::IsSupersetOf;
using uinput_testing::FrameText;

// A wheel mouse with buttons past the report's five and a tilt wheel.
evdev_mock::InputDeviceDescription ManyButtonMouse(int number) {
  evdev_mock::InputDeviceDescription mouse = evdev_mock::WheelMouse(number);
  mouse.keys.insert(mouse.keys.end(), {BTN_FORWARD, BTN_BACK, BTN_TASK});
  mouse.relatives.insert(mouse.relatives.end(), {REL_HWHEEL, REL_HWHEEL_HI_RES});
  return mouse;
}

class EvdevPassThroughTest : public testing_support::EvdevLiveHostTest {
 protected:
  void SetUp() override {
    EvdevLiveHostTest::SetUp();
    // Destroyed after the fixture's TearDown has let go of the testbed it shares.
    uinput = std::make_unique<uinput_mock::MockUinput>(mock->Testbed());
    WriteSettings("0\n1\n2\n43\n43\n");
  }

  // What `input_server --usb evdev --deliver uinput` asks for.
  SessionSettings DeliveringSettings() const {
    SessionSettings settings = LiveSettings();
    settings.deliver = "uinput";
    settings.grab = true;
    return settings;
  }

  // Until `count` events have been written to the virtual pointer; its frames then.
  std::vector<FrameText> FramesOnceThere(size_t count) const {
    EXPECT_TRUE(uinput->WaitForEvents(count)) << "fewer than " << count << " events came";
    return uinput_testing::Frames(uinput->State().events);
  }

  std::unique_ptr<uinput_mock::MockUinput> uinput;
};

TEST_F(EvdevPassThroughTest, WhatTheReportCannotCarryReachesTheVirtualPointerInOrder) {
  evdev_mock::MockInputDevice& mouse = mock->Plug(ManyButtonMouse(5));
  StartHost(DeliveringSettings());
  ASSERT_TRUE(mouse.WaitUntilGrabbed(true));
  mouse.Frame({{EV_KEY, BTN_LEFT, 1}});
  mouse.Frame({{EV_KEY, BTN_FORWARD, 1}});
  mouse.Frame({{EV_REL, REL_HWHEEL, 1}, {EV_REL, REL_HWHEEL_HI_RES, 120}});
  mouse.Frame({{EV_KEY, BTN_TASK, 1}, {EV_REL, REL_X, 1}});
  mouse.Frame({{EV_KEY, BTN_TASK, 0}, {EV_KEY, BTN_FORWARD, 0}, {EV_KEY, BTN_LEFT, 0}});
  const std::vector<FrameText> expected = {
      {"EV_KEY BTN_LEFT 1"},
      {"EV_KEY BTN_FORWARD 1"},
      {"EV_REL REL_HWHEEL 1", "EV_REL REL_HWHEEL_HI_RES 120"},
      {"EV_KEY BTN_TASK 1"},  // what a frame passes comes before the add-on's event of it
      {"EV_REL REL_X 1"},
      {"EV_KEY BTN_TASK 0", "EV_KEY BTN_FORWARD 0"},
      {"EV_KEY BTN_LEFT 0"},
  };
  EXPECT_EQ(FramesOnceThere(16), expected);
  ASSERT_TRUE(EndHost(SIGTERM).ok);
  session.reset();

  const uinput_mock::UinputState state = uinput->State();
  EXPECT_EQ(uinput_testing::Frames(state.events), expected) << "nothing was left to release";
  EXPECT_THAT(state.codes,
              IsSupersetOf({std::pair{EV_KEY, BTN_FORWARD}, std::pair{EV_KEY, BTN_BACK},
                            std::pair{EV_KEY, BTN_TASK}, std::pair{EV_REL, REL_HWHEEL},
                            std::pair{EV_REL, REL_HWHEEL_HI_RES}}));
  // The add-on saw what it always sees.
  EXPECT_THAT(Comparable(LiveTrace(), "event"),
              ElementsAre("event     _MDN x=0 y=0 buttons=1 clicks=1",
                          "event     _MMV buttons=1 y=0 x=1", "event     _MUP x=0 y=0 buttons=0"));
}

// What `input_server live` asks for with no option, where /dev/uinput can be used: the virtual
// pointer is chosen, so the mouse is taken from the desktop and its events delivered through it.
TEST_F(EvdevPassThroughTest, TheDefaultLiveRunTakesTheMiceAndDeliversThem) {
  evdev_mock::MockInputDevice& mouse = mock->Plug(ManyButtonMouse(5));
  SessionSettings settings = LiveSettings();
  settings.desktop = "auto";
  settings.deliver = "auto";
  const char* display = std::getenv("DISPLAY");
  const std::string saved_display = display != nullptr ? display : "";
  unsetenv("DISPLAY");
  ::testing::internal::CaptureStderr();
  StartHost(settings);
  const bool grabbed = mouse.WaitUntilGrabbed(true);
  mouse.Frame({{EV_REL, REL_X, 3}, {EV_REL, REL_Y, 2}});
  mouse.Frame({{EV_KEY, BTN_FORWARD, 1}});
  const std::vector<FrameText> frames = FramesOnceThere(5);
  const bool ended = EndHost(SIGTERM).ok;
  const std::string said = ::testing::internal::GetCapturedStderr();
  if (display != nullptr) setenv("DISPLAY", saved_display.c_str(), 1);
  ASSERT_TRUE(grabbed);
  ASSERT_TRUE(ended);
  EXPECT_STREQ(session->Choices().deliver->name, "uinput");
  EXPECT_STREQ(session->Choices().desktop->name, "sim");
  EXPECT_TRUE(session->Choices().grab);
  session.reset();

  EXPECT_EQ(frames, (std::vector<FrameText>{{"EV_REL REL_X 12", "EV_REL REL_Y 8"},
                                            {"EV_KEY BTN_FORWARD 1"}}));
  EXPECT_THAT(said, ::testing::HasSubstr(
                        "input_server: live mode: the mice of the kernel's input devices (evdev), "
                        "taken from the desktop, their events delivered through the virtual "
                        "pointer (uinput); the actions reach the simulated desktop\n"));
  EXPECT_THAT(said, ::testing::HasSubstr("only show in the trace"));
  EXPECT_THAT(said, ::testing::Not(::testing::HasSubstr("only watched")));
}

TEST_F(EvdevPassThroughTest, AMousePulledOutLetsGoAtOnceOfWhatItHeldAndNothingElse) {
  evdev_mock::MockInputDevice& first = mock->Plug(ManyButtonMouse(5));
  evdev_mock::MockInputDevice& second = mock->Plug(ManyButtonMouse(8));
  StartHost(DeliveringSettings());
  ASSERT_TRUE(first.WaitUntilGrabbed(true));
  ASSERT_TRUE(second.WaitUntilGrabbed(true));
  // One frame at a time: the two readers would otherwise race each other to the device.
  first.Frame({{EV_KEY, BTN_LEFT, 1}});
  ASSERT_TRUE(uinput->WaitForEvents(2));
  second.Frame({{EV_KEY, BTN_RIGHT, 1}});
  ASSERT_TRUE(uinput->WaitForEvents(4));
  second.Frame({{EV_KEY, BTN_BACK, 1}});
  ASSERT_TRUE(uinput->WaitForEvents(6));
  first.Frame({{EV_KEY, BTN_FORWARD, 1}});
  ASSERT_TRUE(uinput->WaitForEvents(8));
  mock->Unplug(first);
  const std::vector<FrameText> held = {{"EV_KEY BTN_LEFT 1"},
                                       {"EV_KEY BTN_RIGHT 1"},
                                       {"EV_KEY BTN_BACK 1"},
                                       {"EV_KEY BTN_FORWARD 1"}};
  std::vector<FrameText> expected = held;
  expected.insert(expected.end(), {{"EV_KEY BTN_LEFT 0"}, {"EV_KEY BTN_FORWARD 0"}});
  EXPECT_EQ(FramesOnceThere(12), expected);
  ASSERT_TRUE(EndHost(SIGTERM).ok);
  session.reset();

  // The second mouse's buttons stayed down until its own reader ended with the run.
  expected.insert(expected.end(), {{"EV_KEY BTN_RIGHT 0"}, {"EV_KEY BTN_BACK 0"}});
  EXPECT_EQ(uinput_testing::Frames(uinput->State().events), expected);
}

}  // namespace
