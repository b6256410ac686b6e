// Live mode with the X session as its desktop, on a mocked USB bus and a private Xvfb: the keys
// held on the X server are the add-on's modifiers, so Alt held through XTest turns the real
// mouse's wheel horizontal in the trace.
#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <csignal>
#include <cstdlib>

#include <gmock/gmock.h>

#include "XSession.h"
#include "libusb/LiveHostTest.h"

namespace {

using ::testing::ElementsAre;

class LiveX11ModifiersTest : public testing_support::LiveHostTest {
 protected:
  void SetUp() override {
    LiveHostTest::SetUp();
    ASSERT_FALSE(x_session.display().empty()) << x_session.error();
    // The host finds the X session where a user's host would.
    setenv("DISPLAY", x_session.display().c_str(), 1);
    display = XOpenDisplay(x_session.display().c_str());
    ASSERT_NE(display, nullptr);
  }
  void TearDown() override {
    LiveHostTest::TearDown();
    if (display != nullptr) XCloseDisplay(display);
  }

  // Processed with its request: once the round trip is back, the server holds the key.
  void Key(KeySym keysym, bool press) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, keysym), press ? True : False,
                      CurrentTime);
    XSync(display, False);
  }

  x11_testing::XSession x_session{x11_testing::XSession::Manager::kOpenbox};
  Display* display = nullptr;
};

TEST_F(LiveX11ModifiersTest, AltHeldOnTheXServerTurnsTheWheelHorizontal) {
  WriteSettings("0\n1\n2\n43\n43\n");
  usb_mock::MockUsbDevice& mouse = PlugFixtureMouse();
  SessionSettings settings = LiveSettings();
  settings.desktop = "x11";
  StartHost(settings);
  ASSERT_TRUE(mouse.WaitForReader());
  Send(mouse, {0x00, 0x00, 0x00, 0x01});
  Key(XK_Alt_L, true);
  Send(mouse, {0x00, 0x00, 0x00, 0x01});
  Send(mouse, {0x00, 0x00, 0x00, 0xff});
  Key(XK_Alt_L, false);
  Key(XK_Shift_L, true);  // Shift is Shift alone: the wheel stays vertical
  Send(mouse, {0x00, 0x00, 0x00, 0xff});
  Key(XK_Shift_L, false);
  ASSERT_TRUE(EndHost(SIGTERM).ok);
  session.reset();

  EXPECT_THAT(
      testing_support::Comparable(LiveTrace(), "event"),
      ElementsAre("event     _MWC be:wheel_delta_y=-2.0", "event     _MWC be:wheel_delta_x=-2.0",
                  "event     _MWC be:wheel_delta_x=2.0", "event     _MWC be:wheel_delta_y=2.0"))
      << LiveTrace();
}

}  // namespace
