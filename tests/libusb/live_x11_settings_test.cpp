// Live mode following the X server's mouse settings, on a mocked USB bus and a private Xvfb with
// a settings manager of the test's own: its double-click time changed while the run lasts reaches
// the add-on at once, the pointer acceleration (which X announces to nobody) on SIGHUP.
// Google Test first: Xlib's None and Bool macros would break its headers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "XSession.h"
#include "XSettingsManager.h"
#include "libusb/LiveHostTest.h"

namespace {

using platform::Preference;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr std::chrono::seconds kLimit{30};
constexpr const char* kSettingsPath = "/boot/home/config/settings/intelliMouse";

class LiveX11SettingsTest : public testing_support::LiveHostTest {
 protected:
  void SetUp() override {
    ASSERT_FALSE(x_session.display().empty()) << x_session.error();
    // Set before the mocked bus starts a thread.
    setenv("DISPLAY", x_session.display().c_str(), 1);
    LiveHostTest::SetUp();
    display = XOpenDisplay(x_session.display().c_str());
    ASSERT_NE(display, nullptr);
  }
  void TearDown() override {
    LiveHostTest::TearDown();
    if (display != nullptr) XCloseDisplay(display);
  }

  void PointerAcceleration(int numerator, int denominator) {
    XChangePointerControl(display, True, True, numerator, denominator, 4);
    XSync(display, False);
  }

  x11_testing::XSession x_session{x11_testing::XSession::Manager::kNone};
  Display* display = nullptr;
};

TEST_F(LiveX11SettingsTest, TheDoubleClickTimeIsFollowedAndTheAccelerationReadOnAHangUp) {
  WriteSettings("0\n1\n2\n43\n43\n");
  std::filesystem::create_directories(dir / "boot/home/config/settings");
  host_testing::WriteFile(dir / "boot/home/config/settings/scrollwick-preferences",
                          "follow = x11\n");
  PointerAcceleration(3, 1);
  x11_testing::XSettingsManager manager(x_session.display());
  ASSERT_TRUE(manager.ok());
  manager.Publish({{"Net/DoubleClickTime", x11_testing::IntegerSetting(250)}});
  usb_mock::MockUsbDevice& mouse = PlugFixtureMouse();
  SessionSettings settings = LiveSettings();
  settings.record_path = (dir / "session.scenario").string();
  ::testing::internal::CaptureStderr();
  StartHost(settings);
  ASSERT_TRUE(mouse.WaitForReader());

  manager.Publish({{"Net/DoubleClickTime", x11_testing::IntegerSetting(600)}});
  ASSERT_TRUE(session->Live()->WaitTold(Preference::kClickSpeed, 600000, kLimit));
  PointerAcceleration(1, 1);
  kill(getpid(), SIGHUP);
  ASSERT_TRUE(session->Signals().WaitHandled(1, kLimit));
  ASSERT_TRUE(EndHost(SIGTERM).ok);
  session.reset();
  const std::string said = ::testing::internal::GetCapturedStderr();

  std::vector<std::string> host_lines;
  for (const std::string& line :
       host_testing::Lines(host_testing::ReadFile(dir / "session.scenario"))) {
    if (line.starts_with("pref ") || line.starts_with("control ") || line.starts_with("load") ||
        line.starts_with("start") || line.starts_with("stop") || line.starts_with("unload")) {
      host_lines.push_back(line);
    }
  }
  EXPECT_THAT(host_lines, ElementsAre("pref click_speed 250000", "pref mouse_accel 131072", "load",
                                      "start", "pref click_speed 600000", "control 8",
                                      "pref mouse_accel 0", "control 9", "stop", "unload"));
  EXPECT_THAT(said, HasSubstr("input_server: preference click_speed 600000 microseconds (XSETTINGS "
                              "Net/DoubleClickTime 600)"));
  EXPECT_THAT(said, HasSubstr("input_server: preference mouse_acceleration 0 (the X server's "
                              "pointer acceleration 1/1)"));
}

}  // namespace
