// The input_server host in live mode over mocked input devices (--usb evdev): frames become the
// exact events of the trace while the desktop keeps the mouse, a grabbing host gives the mouse
// back at exit, --list-devices names what cannot be opened, and a recorded session replays on the
// simulated bus to the same events.
#include <csignal>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "child_process.h"
#include "device_list.h"
#include "evdev/EvdevLiveHostTest.h"

namespace {

using evdev_mock::Event;
using host_testing::Comparable;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using testing_support::EvdevLiveHostTest;

// Runs the live host from mocked frames to the trace it writes, with grabbing left off. The frames
// are sent one kind at a time, and each gives one event, so the four expected events can be
// matched to the four frames in order.
TEST_F(EvdevLiveHostTest, FramesBecomeTheExactEventsWhileTheDesktopKeepsTheMouse) {
  WriteSettings("0\n1\n2\n43\n43\n");
  evdev_mock::MockInputDevice& mouse = mock->Plug(evdev_mock::WheelMouse());
  StartHost(LiveSettings());
  mouse.Frame({{EV_REL, REL_X, 5}, {EV_REL, REL_Y, -5}});
  mouse.Frame({{EV_REL, REL_WHEEL, -1}});
  mouse.Frame({{EV_KEY, BTN_LEFT, 1}});
  mouse.Frame({{EV_KEY, BTN_LEFT, 0}});
  // The signal may come only after the fourth event is in the trace. Ending the host earlier could
  // stop the reader with frames still unread, and the exact list below would then come up short.
  ASSERT_TRUE(WaitForTraceLines("event", 4)) << LiveTrace();
  const LiveRun::Result result = EndHost(SIGTERM);
  ASSERT_TRUE(result.ok) << result.message;
  session.reset();

  const std::string trace = LiveTrace();
  // Five counts become 20, four times the movement, and y changes sign because evdev counts
  // downwards as positive: REL_Y -5 gives y=20. One wheel step of -1 gives a delta of 2.0.
  EXPECT_THAT(
      Comparable(trace, "event"),
      ElementsAre("event     _MMV buttons=0 y=20 x=20", "event     _MWC be:wheel_delta_y=2.0",
                  "event     _MDN x=0 y=0 buttons=1 clicks=1", "event     _MUP x=0 y=0 buttons=0"))
      << trace;
  // The match is exact in number and order: a further request to the device, or the control
  // request ahead of the configuration reads, fails the test.
  EXPECT_THAT(host_testing::LinesStartingWith(trace, "usb "),
              ElementsAre("usb       input/event5 configuration index=0 ok",
                          "usb       input/event5 configuration index=0 ok",
                          "usb       input/event5 control type=0x21 request=0x0b value=1 index=0 "
                          "length=0 ok"))
      << trace;
  // One start paired with one end shows that the reader thread finished with the host and was not
  // left running.
  EXPECT_THAT(Comparable(trace, "thread"),
              ElementsAre("thread    start \"USB intelliMouse #1\" priority=104",
                          "thread    end \"USB intelliMouse #1\""));
  // The mock logs grabs and ungrabs here, so an empty list means the desktop had the mouse for the
  // whole run.
  EXPECT_THAT(mouse.Calls(), IsEmpty());
  EXPECT_TRUE(mouse.WaitUntilClosed());
}

// Two mice are plugged in but only one is read by the add-on, so the test also shows that grab
// mode passes over the other. The host is ended with SIGINT here, where the other tests use
// SIGTERM.
TEST_F(EvdevLiveHostTest, AGrabbingHostGivesTheMouseBackAtExit) {
  evdev_mock::MockInputDevice& mouse = mock->Plug(evdev_mock::WheelMouse());
  evdev_mock::MockInputDevice& other = mock->Plug(evdev_mock::OtherVendorMouse());
  SessionSettings settings = LiveSettings();
  settings.grab = true;
  StartHost(settings);
  // The grab happens on the reader's side some time after the host starts. Without this wait the
  // signal could arrive first, and there would be no grab to give back.
  ASSERT_TRUE(mouse.WaitUntilGrabbed(true));
  const LiveRun::Result result = EndHost(SIGINT);
  ASSERT_TRUE(result.ok) << result.message;
  session.reset();
  EXPECT_THAT(mouse.Calls(), ElementsAre("grab", "ungrab"));
  EXPECT_THAT(other.Calls(), IsEmpty());
  EXPECT_TRUE(mouse.WaitUntilClosed());
}

// What `input_server live` does on a machine without /dev/uinput or an X session: it watches the
// mice, says once why and how to fix it, and the desktop keeps them.
TEST_F(EvdevLiveHostTest, WithoutTheVirtualPointerTheDefaultRunWatchesAndSaysSoOnce) {
  WriteSettings("0\n1\n2\n43\n43\n");
  evdev_mock::MockInputDevice& mouse = mock->Plug(evdev_mock::WheelMouse());
  SessionSettings settings = LiveSettings();
  settings.desktop = "auto";
  settings.deliver = "auto";
  // Nothing creates this path in the test's folder, so opening it fails with "No such file or
  // directory" even on a machine that has a real uinput node.
  settings.uinput_node = (dir / "no-uinput").string();
  const char* display = std::getenv("DISPLAY");
  // The value is copied because the pointer from getenv may no longer be valid once the
  // environment changes. Afterwards `display` is only compared with null.
  const std::string saved_display = display != nullptr ? display : "";
  unsetenv("DISPLAY");
  ::testing::internal::CaptureStderr();
  StartHost(settings);
  mouse.Frame({{EV_KEY, BTN_LEFT, 1}});
  // The result is kept instead of asserted at once: a failing ASSERT returns from the test, which
  // would leave stderr captured and DISPLAY unset for the tests that follow.
  const bool traced = WaitForTraceLines("event", 1);
  const LiveRun::Result result = EndHost(SIGTERM);
  const std::string said = ::testing::internal::GetCapturedStderr();
  // Restored only if it was set before, so that an unset DISPLAY does not come back as an empty
  // one.
  if (display != nullptr) setenv("DISPLAY", saved_display.c_str(), 1);
  ASSERT_TRUE(traced) << LiveTrace();
  ASSERT_TRUE(result.ok) << result.message;
  ASSERT_TRUE(session);
  // The choices belong to the session, so they are read before the reset below. They show what
  // "auto" settled on.
  EXPECT_STREQ(session->Choices().deliver->name, "trace");
  EXPECT_FALSE(session->Choices().grab);
  session.reset();

  EXPECT_THAT(mouse.Calls(), IsEmpty());  // never grabbed
  const std::string fix = "cannot open " + (dir / "no-uinput").string() +
                          ": No such file or directory. The kernel's uinput module is not loaded";
  // The second search starts one character past the first match, so it finds only a repeat. If
  // there was no match, npos + 1 wraps to 0 and the whole text is searched again without harm; the
  // first expectation has already failed.
  const size_t first = said.find(fix);
  EXPECT_NE(first, std::string::npos) << said;
  EXPECT_EQ(said.find(fix, first + 1), std::string::npos) << said;
  EXPECT_THAT(said, HasSubstr("the mice are only watched"));
  EXPECT_THAT(said, HasSubstr("input_server: live mode: the mice of the kernel's input devices "
                              "(evdev), only watched"));
}

// A mouse that cannot be opened does not make the listing fail: the result is still 0, and the
// mouse appears with its ids and the reason. The keyboard is left out altogether.
TEST_F(EvdevLiveHostTest, ListsTheMiceAndNamesTheOnesThatCannotBeOpened) {
  mock->Plug(evdev_mock::WheelMouse(5));
  mock->Plug(evdev_mock::Keyboard(7));
  evdev_mock::InputDeviceDescription locked = evdev_mock::OtherVendorMouse(6);
  locked.refuse_with = EACCES;
  mock->Plug(locked);
  std::ostringstream out, err;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(ListUsbDevices("evdev", out, err), 0);
  const std::string noted = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.str(), "");
  EXPECT_THAT(
      host_testing::Lines(out.str()),
      ElementsAre("input/event5 046d:c077 (no name)", "    endpoint 0x81 interrupt in packet 4",
                  "    taken: a wheel mouse the add-on reads", "input/event6 1532:0084 (no name)",
                  "    cannot be opened: permission denied",
                  "    fix: give the user the mice's event nodes with "
                  "packaging/71-scrollwick-input.rules (see docs/user-guide.md, \"Real mice\"), or "
                  "add the user to the input group"));
  // This complaint goes to the process's own stderr and not to the `err` stream passed in, which
  // is why the test captures stderr as well.
  EXPECT_THAT(
      host_testing::Lines(noted),
      ElementsAre("input_server: cannot open /dev/input/event6 (Razer Mouse): Permission "
                  "denied; give the user the mice's event nodes with "
                  "packaging/71-scrollwick-input.rules (see docs/user-guide.md, \"Real mice\"), or "
                  "add the user to the input group"));
}

// Records a live session with two mice, one of them unplugged midway, then feeds the recording to
// a second host process and compares the two traces.
TEST_F(EvdevLiveHostTest, ARecordedSessionReplaysToTheSameEvents) {
  WriteSettings("13 a\n0\n43\n43\n43\n");
  evdev_mock::MockInputDevice& first = mock->Plug(evdev_mock::WheelMouse(5));
  SessionSettings settings = LiveSettings();
  settings.record_path = (dir / "session.scenario").string();
  StartHost(settings);
  first.Frame({{EV_REL, REL_X, 300}});
  first.Frame({{EV_KEY, BTN_RIGHT, 1}});
  first.Frame({{EV_KEY, BTN_RIGHT, 0}});
  first.Frame({{EV_KEY, BTN_LEFT, 1}});
  first.Frame({{EV_KEY, BTN_LEFT, 0}, {EV_REL, REL_WHEEL, 1}});
  ASSERT_TRUE(WaitForTraceLines("event", 7)) << LiveTrace();
  evdev_mock::MockInputDevice& second = mock->Plug(evdev_mock::HighResolutionMouse(8));
  ASSERT_TRUE(WaitForTraceLines("thread", 2)) << LiveTrace();
  mock->Unplug(first);
  ASSERT_TRUE(WaitForTraceLines("thread", 3)) << LiveTrace();
  // The high-resolution value and the plain step describe the same wheel movement. The total goes
  // from 7 to 8, so together they count once.
  second.Frame({{EV_REL, REL_WHEEL_HI_RES, 120}, {EV_REL, REL_WHEEL, 1}});
  ASSERT_TRUE(WaitForTraceLines("event", 8)) << LiveTrace();
  const LiveRun::Result result = EndHost(SIGTERM);
  ASSERT_TRUE(result.ok) << result.message;
  session.reset();

  const std::string live = LiveTrace();
  const std::string recorded = host_testing::ReadFile(dir / "session.scenario");
  // A move of 300 does not fit in a signed byte, which ends at 127, or 7f. The recording must
  // therefore hold a report with x at that limit.
  EXPECT_THAT(host_testing::Lines(recorded), Contains("report d1 00 7f 00 00")) << recorded;
  // The replay gets a boot folder and a trace file of its own, so it neither starts from the live
  // run's state nor overwrites its trace.
  const host_testing::ChildResult replay = host_testing::RunChild(
      {host_testing::kHostPath, "--dry-run", "--boot", (dir / "replay-boot").string(), "--trace",
       (dir / "replay.trace").string(), (dir / "session.scenario").string()});
  ASSERT_EQ(replay.exit_status, 0) << replay.err << recorded;
  const std::string replayed = host_testing::ReadFile(dir / "replay.trace");
  const std::vector<std::string> live_events = Comparable(live, "event");
  // Checked before the comparison, since two empty lists would also be equal.
  ASSERT_THAT(live_events, SizeIs(8)) << live;
  EXPECT_THAT(Comparable(replayed, "event"), ElementsAreArray(live_events)) << recorded << "\n"
                                                                            << live << "\n"
                                                                            << replayed;
  EXPECT_THAT(Comparable(replayed, "thread"), ElementsAreArray(Comparable(live, "thread")));
}

}  // namespace
