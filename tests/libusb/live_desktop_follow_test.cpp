// Live mode following the desktop's own mouse settings, on a mocked USB bus: GNOME's through a
// private session bus and dconf, as `gsettings set` changes them, and KDE's files as Plasma
// rewrites them; each change while the run lasts reaches the add-on as its notices, what the
// preferences file gives itself stays, and the trace shows the motion at the new speed.
#include <csignal>
#include <filesystem>
#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "libusb/LiveHostTest.h"
#include "libusb/PrivateSessionBus.h"

namespace {

using platform::Preference;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr std::chrono::seconds kLimit{30};
constexpr const char* kSettingsPath = "/boot/home/config/settings/intelliMouse";
constexpr const char* kMouseSchema = "org.gnome.desktop.peripherals.mouse";

class LiveDesktopFollowTest : public testing_support::LiveHostTest {
 protected:
  void SetUp() override {
    // Its variables are set before the mocked bus starts a thread.
    desktop = std::make_unique<testing_support::PrivateSessionBus>();
    LiveHostTest::SetUp();
  }
  void TearDown() override {
    LiveHostTest::TearDown();
    desktop.reset();
  }

  // As an editor (or Plasma) saves: written beside, then moved into place in one step.
  static void Save(const std::filesystem::path& file, const std::string& content) {
    std::filesystem::create_directories(file.parent_path());
    const std::filesystem::path beside = file.string() + ".new";
    host_testing::WriteFile(beside, content);
    std::filesystem::rename(beside, file);
  }
  void WritePreferences(const std::string& content) const {
    Save(dir / "boot/home/config/settings/scrollwick-preferences", content);
  }
  SessionSettings RecordedSettings() const {
    SessionSettings settings = LiveSettings();
    settings.record_path = (dir / "session.scenario").string();
    return settings;
  }
  // The lines the host wrote among the bus' lines.
  std::vector<std::string> HostLines() const {
    std::vector<std::string> lines;
    for (const std::string& line :
         host_testing::Lines(host_testing::ReadFile(dir / "session.scenario"))) {
      bool of_the_bus = false;
      for (const char* bus : {"#", "advance ", "plug ", "unplug ", "report ", "fail "}) {
        of_the_bus = of_the_bus || line.starts_with(bus);
      }
      if (!of_the_bus) lines.push_back(line);
    }
    return lines;
  }

  std::unique_ptr<testing_support::PrivateSessionBus> desktop;
};

std::string FileLine(const std::string& content) {
  return std::string("file ") + kSettingsPath + " \"" + content + "\"";
}

TEST_F(LiveDesktopFollowTest, GnomesSettingsChangedWhileTheRunLastsReachTheAddOn) {
  ASSERT_FALSE(desktop->address().empty()) << desktop->error();
  WriteSettings("0\n1\n2\n43\n43\n");
  // Two pixels a count at GNOME's slowest.
  ASSERT_TRUE(desktop->Set(kMouseSchema, "speed", "-1")) << desktop->error();
  // The file's click speed wins over GNOME's double-click time.
  WritePreferences("follow = gnome\nclick_speed = 300000\n");
  usb_mock::MockUsbDevice& mouse = PlugFixtureMouse();
  ::testing::internal::CaptureStderr();
  StartHost(RecordedSettings());
  ASSERT_TRUE(mouse.WaitForReader());
  Send(mouse, {0x00, 0x05, 0x00, 0x00});

  ASSERT_TRUE(desktop->Set(kMouseSchema, "speed", "0.5")) << desktop->error();
  ASSERT_TRUE(session->Live()->WaitTold(Preference::kMouseSpeed, 206653, kLimit));
  Send(mouse, {0x00, 0x05, 0x00, 0x00});  // 5.66 pixels a count at 206653
  ASSERT_TRUE(desktop->Set(kMouseSchema, "double-click", "250")) << desktop->error();
  ASSERT_TRUE(desktop->Set(kMouseSchema, "accel-profile", "'flat'")) << desktop->error();
  ASSERT_TRUE(session->Live()->WaitTold(Preference::kMouseAcceleration, 0, kLimit));
  ASSERT_TRUE(EndHost(SIGTERM).ok);
  session.reset();
  const std::string said = ::testing::internal::GetCapturedStderr();

  EXPECT_THAT(testing_support::Comparable(LiveTrace(), "event"),
              ElementsAre("event     _MMV buttons=0 y=0 x=10", "event     _MMV buttons=0 y=0 x=28"))
      << LiveTrace();
  EXPECT_THAT(HostLines(),
              ElementsAre("pref mouse_speed 16384", "pref click_speed 300000",
                          FileLine("0\\n1\\n2\\n43\\n43\\n"), "load", "start",
                          "pref mouse_speed 206653", "control 7", "pref mouse_accel 0",
                          FileLine("0\\n1\\n2\\n43\\n43\\n"), "control 9", "stop", "unload"));
  EXPECT_THAT(said, HasSubstr("input_server: preference mouse_speed 206653 (GNOME "
                              "org.gnome.desktop.peripherals.mouse speed 0.5)"));
  EXPECT_THAT(said, HasSubstr("input_server: preference mouse_acceleration 0 (GNOME "
                              "org.gnome.desktop.peripherals.mouse accel-profile 'flat')"));
}

TEST_F(LiveDesktopFollowTest, KdesFilesRewrittenWhileTheRunLastsReachTheAddOnUntilTheFileStops) {
  const std::filesystem::path config = desktop->ConfigFolder();
  Save(config / "kcminputrc", "[Mouse]\nXLbInptPointerAcceleration=-1\n");
  Save(config / "kdeglobals", "[KDE]\nDoubleClickInterval=250\n");
  WriteSettings("0\n1\n2\n43\n43\n");
  // The file's acceleration wins over Plasma's flat profile.
  WritePreferences("follow = kde\nmouse_acceleration = 4\n");
  usb_mock::MockUsbDevice& mouse = PlugFixtureMouse();
  StartHost(RecordedSettings());
  ASSERT_TRUE(mouse.WaitForReader());
  Send(mouse, {0x00, 0x05, 0x00, 0x00});

  Save(config / "kcminputrc",
       "[Mouse]\nXLbInptAccelProfileFlat=true\nXLbInptPointerAcceleration=0.5\n");
  ASSERT_TRUE(session->Live()->WaitTold(Preference::kMouseSpeed, 206653, kLimit));
  Send(mouse, {0x00, 0x05, 0x00, 0x00});
  Save(config / "kdeglobals", "[General]\nName=x\n[KDE]\nDoubleClickInterval=600\n");
  ASSERT_TRUE(session->Live()->WaitTold(Preference::kClickSpeed, 600000, kLimit));
  // The file no longer asks to follow: the defaults come back, and Plasma's changes are ignored.
  WritePreferences("mouse_acceleration = 4\n");
  ASSERT_TRUE(session->Live()->WaitTold(Preference::kMouseSpeed, 65536, kLimit));
  Save(config / "kcminputrc", "[Mouse]\nXLbInptPointerAcceleration=1\n");
  Send(mouse, {0x00, 0x05, 0x00, 0x00});
  ASSERT_TRUE(EndHost(SIGTERM).ok);
  session.reset();

  EXPECT_THAT(testing_support::Comparable(LiveTrace(), "event"),
              ElementsAre("event     _MMV buttons=0 y=0 x=10", "event     _MMV buttons=0 y=0 x=28",
                          "event     _MMV buttons=0 y=0 x=20"))
      << LiveTrace();
  EXPECT_THAT(
      HostLines(),
      ElementsAre("pref mouse_speed 16384", "pref click_speed 250000", "pref mouse_accel 4",
                  FileLine("0\\n1\\n2\\n43\\n43\\n"), "load", "start", "pref mouse_speed 206653",
                  "control 7", "pref click_speed 600000", "control 8", "pref mouse_speed 65536",
                  "control 7", "pref click_speed 500000", "control 8", "stop", "unload"));
}

}  // namespace
