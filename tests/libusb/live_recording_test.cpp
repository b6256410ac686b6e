// A live session of the host recorded with --record replays through the host on the simulated bus
// to the same events and reader threads. The live run stamps events with the real clock and the
// replay with the virtual one moved by the recorded advance lines, so the stamps are left out of
// the comparison; so are thread ids, which count the threads of this process.
#include <csignal>
#include <filesystem>

#include <fcntl.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "child_process.h"
#include "libusb/LiveHostTest.h"
#include "script/parser.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;
using usb_mock::DeviceSpec;

// Bounds each wait for a handled SIGHUP; when it runs out, the ASSERT around the wait fails.
constexpr std::chrono::seconds kLimit{30};

using LiveRecordingTest = testing_support::LiveHostTest;

// The lines the host itself wrote among the bus' lines.
std::vector<std::string> HostLines(const std::string& script) {
  // Filters by prefix and keeps the order. The blank after each word matters: "file " is not "fail
  // " and "unload" is not "unplug ", so both stay. An empty line matches no prefix and would stay
  // too.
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

TEST_F(LiveRecordingTest, ReplaysOnTheSimulatedBusToTheSameEvents) {
  // Button 0 types a text, button 1 is the primary button.
  WriteSettings("13 a\n0\n43\n43\n43\n");
  // The mouse is on the bus before the host starts, and nothing is sent until a reader waits on
  // it.
  usb_mock::MockUsbDevice& first = PlugFixtureMouse();
  SessionSettings settings = LiveSettings();
  settings.record_path = (dir / "session.scenario").string();
  StartHost(settings);
  ASSERT_TRUE(first.WaitForReader());
  // The first report moves. The next four press and release button 1 twice, the last release
  // coming with a wheel step in the same report. The two-byte report is shorter than the mouse's
  // four and gives no event, so button 0 types its text on the full report after it.
  for (std::vector<uint8_t> report : {std::vector<uint8_t>{0x00, 0x05, 0xfb, 0x00},
                                      {0x02, 0x00, 0x00, 0x00},
                                      {0x00, 0x00, 0x00, 0x00},
                                      {0x02, 0x00, 0x00, 0x00},
                                      {0x00, 0x00, 0x00, 0xff},
                                      {0x01, 0x7f},
                                      {0x01, 0x00, 0x00, 0x00},
                                      {0x00, 0x00, 0x00, 0x00}}) {
    Send(first, report);
  }
  // A new settings file, read on the hang-up: button 0 types another text.
  WriteSettings("13 b\n0\n43\n43\n43\n");
  // The signal goes to this very process, since the host runs inside the test. The new settings
  // file must be in place before it.
  kill(getpid(), SIGHUP);
  // Without this wait the next press could still be handled with the old settings and type "a"
  // instead of "b".
  ASSERT_TRUE(session->Signals().WaitHandled(1, kLimit));
  Send(first, {0x01, 0x00, 0x00, 0x00});
  Send(first, {0x00, 0x00, 0x00, 0x00});
  // A second mouse comes, the first one goes.
  usb_mock::MockUsbDevice& second =
      mock->Plug(usb_mock::MakeRecord(DeviceSpec{.address = 3, .vendor_id = 0x046D}));
  // Both mice are read at the same time from here until the first is unplugged, so the recording
  // has to keep two devices apart.
  ASSERT_TRUE(second.WaitForReader());
  Send(second, {0x00, 0x00, 0x00, 0x01});
  mock->Unplug(first);
  // Waiting for the first mouse to be closed fixes the order: its end comes before the last report
  // of the second one.
  ASSERT_TRUE(first.WaitUntilClosed());
  Send(second, {0x00, 0xfe, 0x02, 0x00});
  const LiveRun::Result result = EndHost(SIGTERM);
  ASSERT_TRUE(result.ok) << result.message;
  // The session is destroyed before its trace and its recording are read.
  session.reset();

  const std::string live = LiveTrace();
  const std::string recorded = host_testing::ReadFile(dir / "session.scenario");
  const std::string settings_file = "/boot/home/config/settings/intelliMouse";
  // The settings file's content stands in the recording twice: before "load", and again before the
  // "control 9" that the hang-up caused, so the replay finds the new text when it is told to read
  // again. The "\\n" is a backslash and an n in the script, not a line break.
  EXPECT_THAT(HostLines(recorded),
              ElementsAre("file " + settings_file + " \"13 a\\n0\\n43\\n43\\n43\\n\"", "load",
                          "start", "file " + settings_file + " \"13 b\\n0\\n43\\n43\\n43\\n\"",
                          "control 9", "stop", "unload"))
      << recorded;
  // The host's own script check takes it as it stands.
  const script::ParsedScript parsed = script::CompileScript(recorded);
  EXPECT_THAT(parsed.errors, IsEmpty()) << recorded;

  // The replay gets a boot directory of its own, in which this test puts nothing, so the settings
  // it uses must come from the recording's file lines.
  const host_testing::ChildResult replay = host_testing::RunChild(
      {host_testing::kHostPath, "--dry-run", "--boot", (dir / "replay-boot").string(), "--trace",
       (dir / "replay.trace").string(), (dir / "session.scenario").string()});
  ASSERT_EQ(replay.exit_status, 0) << replay.err;
  const std::string replayed = host_testing::ReadFile(dir / "replay.trace");

  // Ten events are due: two moves, two presses, two releases, two wheel steps and two typed texts.
  const std::vector<std::string> live_events = testing_support::Comparable(live, "event");
  // Not a comparison of nothing: a double click, and the texts of both settings files.
  ASSERT_THAT(live_events, SizeIs(10)) << live;
  EXPECT_THAT(live_events, Contains("event     _MDN x=0 y=0 buttons=1 clicks=2")) << live;
  EXPECT_THAT(live_events,
              Contains("event     _KYD be:key_repeat=1 modifiers=0 byte=98 raw_char=98"))
      << live;
  EXPECT_THAT(testing_support::Comparable(replayed, "event"), ElementsAreArray(live_events))
      << recorded << "\n"
      << live << "\n"
      << replayed;
  EXPECT_THAT(testing_support::Comparable(replayed, "thread"),
              ElementsAreArray(testing_support::Comparable(live, "thread")))
      << live << "\n"
      << replayed;
  // A start and an end for the reader of each of the two mice.
  EXPECT_THAT(testing_support::Comparable(live, "thread"), SizeIs(4)) << live;
}

TEST_F(LiveRecordingTest, KeepsTheSettingsOfOthersOutAndItsOwnDescriptorFromChildren) {
  // The settings file is a link to a file outside the boot directory that only its owner reads.
  const std::filesystem::path secret = dir / "secret";
  // The text is a marker: it is searched for in the recording below.
  host_testing::WriteFile(secret, "8 the owner's command\n");
  std::filesystem::permissions(
      secret, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::filesystem::create_directories(dir / "boot/home/config/settings");
  std::filesystem::create_symlink(secret, dir / "boot/home/config/settings/intelliMouse");
  const std::filesystem::path recording = dir / "session.scenario";
  // The recording's path is already taken by a file with every permission, so the host has to
  // replace the content and narrow the permissions as well.
  host_testing::WriteFile(recording, "an older file, readable by all");
  std::filesystem::permissions(recording, std::filesystem::perms::all);
  SessionSettings settings = LiveSettings();
  settings.record_path = recording.string();
  StartHost(settings);

  // The host shares this process, so its open recording shows up among the test's own descriptors.
  // The flag keeps the loop from passing when no descriptor matched.
  bool found = false;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    // Other threads may close a descriptor between the listing and this read. With an error code
    // the call then returns an empty path, which matches nothing, instead of throwing.
    std::error_code failure;
    if (std::filesystem::read_symlink(entry.path(), failure) != recording) continue;
    found = true;
    const int fd = std::stoi(entry.path().filename().string());
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << "a button's command would inherit it";
  }
  EXPECT_TRUE(found);
  ASSERT_TRUE(EndHost(SIGTERM).ok);
  session.reset();

  const std::string recorded = host_testing::ReadFile(recording);
  EXPECT_EQ(recorded.find("owner's command"), std::string::npos) << recorded;
  // The host writes the same line as for a settings file that does not exist, so a replay runs
  // without one.
  EXPECT_THAT(HostLines(recorded), Contains("remove /boot/home/config/settings/intelliMouse"));
  EXPECT_EQ(std::filesystem::status(recording).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST_F(LiveRecordingTest, AClosedTraceEndsTheRunWithTheRecordingCompleteAndTheMouseGivenBack) {
  // The trace goes into a pipe whose reader leaves once the mouse is read.
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  // With the default action, the first write to a pipe without a reader would kill the whole test
  // process; ignored, the write fails with EPIPE instead. The previous action is put back at the
  // end.
  sigaction(SIGPIPE, &ignore, &previous);  // as the host's main does
  usb_mock::MockUsbDevice& mouse = PlugFixtureMouse();
  SessionSettings settings = LiveSettings();
  // Opening this path gives the host its own descriptor for the pipe's write end. The number must
  // still be open at that moment, so the test closes its copy only after StartHost.
  settings.trace_path = "/proc/self/fd/" + std::to_string(ends[1]);
  settings.record_path = (dir / "session.scenario").string();
  StartHost(settings);
  close(ends[1]);
  ASSERT_TRUE(mouse.WaitForReader());
  // This was the only read end, so trace writes fail from here on. The report that follows gives
  // the host something to trace.
  close(ends[0]);
  mouse.QueueReport({0x00, 0x01, 0x01, 0x00});

  // No signal is sent here, unlike in the other tests: the failed trace alone has to end the run.
  // The run itself still counts as ok, and the trace's error comes from Finish.
  const LiveRun::Result result = WaitForEnd();
  EXPECT_TRUE(result.ok) << result.message;
  const std::optional<std::string> trace_error = session->Finish();
  session.reset();
  sigaction(SIGPIPE, &previous, nullptr);
  EXPECT_TRUE(trace_error.has_value());
  EXPECT_TRUE(mouse.WaitUntilClosed());
  EXPECT_EQ(mouse.KernelDriver(0), "usbhid");
  const std::vector<std::string> lines =
      HostLines(host_testing::ReadFile(dir / "session.scenario"));
  // Guards the index below, which would wrap around with fewer than two lines.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "stop");
  EXPECT_EQ(lines.back(), "unload");
}

// --trace none: no writer thread and no trace file, and the session is recorded as with a trace.
TEST_F(LiveRecordingTest, WithoutATraceTheSessionIsRecordedAndNoWriterRuns) {
  WriteSettings("13 a\n0\n43\n43\n43\n");
  usb_mock::MockUsbDevice& mouse = PlugFixtureMouse();
  SessionSettings settings = LiveSettings();
  settings.no_trace = true;
  settings.record_path = (dir / "session.scenario").string();
  StartHost(settings);
  ASSERT_TRUE(mouse.WaitForReader());
  // Checked while the mouse is being read, when a writer thread would be running.
  EXPECT_THAT(host_testing::ThreadNames(), Not(Contains("trace writer")));
  Send(mouse, {0x01, 0x00, 0x00, 0x00});
  Send(mouse, {0x00, 0x00, 0x00, 0x00});
  kill(getpid(), SIGHUP);
  ASSERT_TRUE(session->Signals().WaitHandled(1, kLimit));
  ASSERT_TRUE(EndHost(SIGTERM).ok);
  EXPECT_EQ(session->Finish(), std::nullopt);
  session.reset();

  EXPECT_FALSE(std::filesystem::exists(dir / "live.trace"));
  const std::string recorded = host_testing::ReadFile(dir / "session.scenario");
  const std::string settings_file =
      "file /boot/home/config/settings/intelliMouse \"13 a\\n0\\n43\\n43\\n43\\n\"";
  // The settings file did not change, yet the hang-up records its content again before "control
  // 9".
  EXPECT_THAT(HostLines(recorded), ElementsAre(settings_file, "load", "start", settings_file,
                                               "control 9", "stop", "unload"))
      << recorded;
  EXPECT_THAT(host_testing::LinesStartingWith(recorded, "report "), SizeIs(2)) << recorded;
}

TEST_F(LiveRecordingTest, AControlTransferTheMouseRefusedIsRefusedInTheReplay) {
  // The default spec puts the mouse at 001/002, the name the live trace is searched for below.
  usb_mock::DeviceRecord record = usb_mock::MakeRecord(DeviceSpec{});
  record.refuses_control = true;
  usb_mock::MockUsbDevice& mouse = mock->Plug(record);
  SessionSettings settings = LiveSettings();
  settings.record_path = (dir / "session.scenario").string();
  StartHost(settings);
  ASSERT_TRUE(mouse.WaitForReader());
  // The mouse is still read after the refused transfer.
  Send(mouse, {0x00, 0x01, 0x01, 0x00});
  ASSERT_TRUE(EndHost(SIGTERM).ok);
  session.reset();

  const std::string recorded = host_testing::ReadFile(dir / "session.scenario");
  const host_testing::ChildResult replay = host_testing::RunChild(
      {host_testing::kHostPath, "--dry-run", "--boot", (dir / "replay-boot").string(), "--trace",
       (dir / "replay.trace").string(), (dir / "session.scenario").string()});
  ASSERT_EQ(replay.exit_status, 0) << replay.err << recorded;
  const std::vector<std::string> live_control =
      host_testing::LinesStartingWith(LiveTrace(), "usb       001/002 control");
  // The simulated bus calls the device d1, so the lines of the two traces cannot be compared
  // whole; only their endings are.
  const std::vector<std::string> replayed_control = host_testing::LinesStartingWith(
      host_testing::ReadFile(dir / "replay.trace"), "usb       d1 control");
  ASSERT_THAT(live_control, SizeIs(1)) << LiveTrace();
  ASSERT_THAT(replayed_control, SizeIs(1)) << recorded;
  // A transfer that succeeded ends its line with " ok".
  EXPECT_FALSE(live_control[0].ends_with(" ok")) << live_control[0];
  EXPECT_FALSE(replayed_control[0].ends_with(" ok")) << recorded;
}

}  // namespace
