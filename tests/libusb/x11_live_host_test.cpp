// Live mode with the X session as the desktop, on the mocked USB bus and a private Xvfb with
// openbox: an X server that goes away is noted once, and the mice go on being read without it.
#include <csignal>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "XSession.h"
#include "libusb/LiveHostTest.h"

namespace {

using LiveHostTest = testing_support::LiveHostTest;
using x11_testing::XSession;

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST_F(LiveHostTest, AnXServerThatGoesAwayIsNotedAndTheMiceAreReadOnWithoutIt) {
  XSession x(XSession::Manager::kOpenbox);
  ASSERT_FALSE(x.display().empty()) << x.error();
  // The host takes the X session from the environment; nothing else of this process reads it.
  ASSERT_EQ(setenv("DISPLAY", x.display().c_str(), 1), 0);
  WriteSettings("15\n0\n1\n2\n43\n");  // button 0 shows the next workspace
  usb_mock::MockUsbDevice& mouse = PlugFixtureMouse();
  SessionSettings settings = LiveSettings();
  settings.desktop = "x11";
  ::testing::internal::CaptureStderr();
  StartHost(settings);
  ASSERT_TRUE(mouse.WaitForReader());
  x.KillServer();
  for (std::vector<uint8_t> report : {std::vector<uint8_t>{0x01, 0x00, 0x00, 0x00},
                                      {0x00, 0x00, 0x00, 0x00},
                                      {0x00, 0x05, 0x00, 0x00},
                                      {0x01, 0x00, 0x00, 0x00},
                                      {0x00, 0x00, 0x00, 0x00}}) {
    Send(mouse, report);
  }
  const LiveRun::Result result = EndHost(SIGTERM);
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(result.ok) << result.message;
  session.reset();

  EXPECT_EQ(Count(err, "went away"), 1u) << err;
  EXPECT_NE(err.find("input_server: the X server of display " + x.display() +
                     " went away: live mode goes on without the X session"),
            std::string::npos)
      << err;
  const std::string trace = LiveTrace();
  // Both presses asked for a workspace, the motion between them was read, and the reader ended
  // with the run.
  EXPECT_EQ(Count(trace, "\nworkspace "), 2u) << trace;
  EXPECT_EQ(Count(trace, "event     _MMV"), 1u) << trace;
  EXPECT_EQ(Count(trace, "thread    end"), 1u) << trace;
  EXPECT_TRUE(mouse.WaitUntilClosed());
  EXPECT_EQ(mouse.KernelDriver(0), "usbhid");
}

}  // namespace
