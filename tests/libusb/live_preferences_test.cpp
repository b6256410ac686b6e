// Live mode's preferences file on a mocked USB bus: read before the add-on is created, followed
// while the run lasts, and re-read on SIGHUP; each change reaches the add-on as its notices in
// order (the acceleration's with the settings file read again), and the recording replays to the
// same events.
#include <csignal>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "child_process.h"
#include "libusb/LiveHostTest.h"
#include "script/parser.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr std::chrono::seconds kLimit{30};
constexpr const char* kSettingsPath = "/boot/home/config/settings/intelliMouse";

class LivePreferencesTest : public testing_support::LiveHostTest {
 protected:
  std::filesystem::path PreferencesFile() const {
    return dir / "boot/home/config/settings/scrollwick-preferences";
  }
  // As an editor saves: written beside, then moved into place in one step.
  void WritePreferences(const std::string& content) const {
    std::filesystem::create_directories(PreferencesFile().parent_path());
    const std::filesystem::path beside = PreferencesFile().string() + ".new";
    host_testing::WriteFile(beside, content);
    std::filesystem::rename(beside, PreferencesFile());
  }
  SessionSettings RecordedSettings() const {
    SessionSettings settings = LiveSettings();
    settings.record_path = (dir / "session.scenario").string();
    return settings;
  }
  std::string Recorded() const { return host_testing::ReadFile(dir / "session.scenario"); }
};

// The lines the host itself wrote among the bus' lines.
std::vector<std::string> HostLines(const std::string& script) {
  std::vector<std::string> lines;
  for (const std::string& line : host_testing::Lines(script)) {
    bool of_the_bus = false;
    for (const char* bus : {"#", "advance ", "plug ", "unplug ", "report ", "fail "}) {
      of_the_bus = of_the_bus || line.starts_with(bus);
    }
    if (!of_the_bus) lines.push_back(line);
  }
  return lines;
}

std::string FileLine(const std::string& content) {
  return std::string("file ") + kSettingsPath + " \"" + content + "\"";
}

TEST_F(LivePreferencesTest, EachChangeOfTheFileReachesTheAddOnAsItsNoticesInOrder) {
  WriteSettings("0\n1\n43\n43\n43\n");
  // At 8192 the add-on moves the pointer one pixel a count.
  WritePreferences("mouse_speed = 8192\n");
  usb_mock::MockUsbDevice& mouse = PlugFixtureMouse();
  StartHost(RecordedSettings());
  ASSERT_TRUE(mouse.WaitForReader());
  Send(mouse, {0x00, 0x05, 0x00, 0x00});

  // Button 0 types a text once the add-on reads its settings again, which only the acceleration
  // notice makes it do.
  WriteSettings("13 b\n1\n43\n43\n43\n");
  WritePreferences(
      "# every value anew\nmouse_acceleration = 16384\nclick_speed = 250000\n"
      "mouse_speed = 32768\n");
  ASSERT_TRUE(session->Live()->WaitPreferencesRead(2, kLimit));
  Send(mouse, {0x00, 0x05, 0x00, 0x00});  // three pixels a count at 32768
  Send(mouse, {0x01, 0x00, 0x00, 0x00});
  Send(mouse, {0x00, 0x00, 0x00, 0x00});
  ASSERT_TRUE(EndHost(SIGTERM).ok);
  session.reset();

  const std::string live = LiveTrace();
  const std::vector<std::string> events = testing_support::Comparable(live, "event");
  EXPECT_THAT(events,
              ElementsAre("event     _MMV buttons=0 y=0 x=5", "event     _MMV buttons=0 y=0 x=15",
                          "event     _KYD be:key_repeat=1 modifiers=0 byte=98 raw_char=98"))
      << live;
  const std::string recorded = Recorded();
  EXPECT_THAT(HostLines(recorded),
              ElementsAre("pref mouse_speed 8192", FileLine("0\\n1\\n43\\n43\\n43\\n"), "load",
                          "start", "pref mouse_speed 32768", "control 7", "pref click_speed 250000",
                          "control 8", "pref mouse_accel 16384",
                          FileLine("13 b\\n1\\n43\\n43\\n43\\n"), "control 9", "stop", "unload"))
      << recorded;
  EXPECT_THAT(script::CompileScript(recorded).errors, IsEmpty()) << recorded;

  // The replay starts from the platform's defaults and is told the same.
  const host_testing::ChildResult replay = host_testing::RunChild(
      {host_testing::kHostPath, "--dry-run", "--boot", (dir / "replay-boot").string(), "--trace",
       (dir / "replay.trace").string(), (dir / "session.scenario").string()});
  ASSERT_EQ(replay.exit_status, 0) << replay.err << recorded;
  EXPECT_THAT(testing_support::Comparable(host_testing::ReadFile(dir / "replay.trace"), "event"),
              ElementsAreArray(events));
}

TEST_F(LivePreferencesTest, AHangUpReadsTheFileAgainAndNamesWhatItCannotUse) {
  // The preferences file is a link to a file in another folder, whose changes no watch sees.
  std::filesystem::create_directories(dir / "boot/home/config/settings");
  host_testing::WriteFile(dir / "boot/home/mine", "mouse_speed = 8192\n");
  std::filesystem::create_symlink("/boot/home/mine", PreferencesFile());
  usb_mock::MockUsbDevice& mouse = PlugFixtureMouse();
  ::testing::internal::CaptureStderr();
  StartHost(RecordedSettings());
  ASSERT_TRUE(mouse.WaitForReader());

  host_testing::WriteFile(dir / "boot/home/mine",
                          "mouse_speed = 16384\nclick_speed = soon\nmouse_acceleration = 4\n");
  kill(getpid(), SIGHUP);
  ASSERT_TRUE(session->Signals().WaitHandled(1, kLimit));
  Send(mouse, {0x00, 0x05, 0x00, 0x00});  // two pixels a count at 16384
  ASSERT_TRUE(EndHost(SIGTERM).ok);
  session.reset();
  const std::string said = ::testing::internal::GetCapturedStderr();

  EXPECT_THAT(testing_support::Comparable(LiveTrace(), "event"),
              ElementsAre("event     _MMV buttons=0 y=0 x=10"));
  EXPECT_THAT(HostLines(Recorded()),
              ElementsAre("pref mouse_speed 8192", "remove " + std::string(kSettingsPath), "load",
                          "start", "pref mouse_speed 16384", "control 7", "pref mouse_accel 4",
                          "remove " + std::string(kSettingsPath), "control 9", "stop", "unload"))
      << Recorded();
  const std::string shown = PreferencesFile().string();
  EXPECT_THAT(said, HasSubstr("input_server: " + shown +
                              ":2: click_speed: \"soon\" is not a whole number; the value before "
                              "stays"));
  EXPECT_THAT(said, HasSubstr("input_server: preference mouse_speed 16384 (" + shown + ":1)"));
}

}  // namespace
