// input_server with the X session as its desktop (--desktop x11) and as its events' delivery
// (--deliver x11), run as a child on a private Xvfb, and its refusals.
#include <gtest/gtest.h>

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TestClient.h"
#include "XSession.h"
#include "child_process.h"
#include "host_test_support.h"

namespace x11_testing {
namespace {

using host_testing::ChildResult;
using host_testing::RunChild;

// Button 0 shows the next workspace; the mouse presses and releases it twice.
constexpr const char* kTwoSteps =
    "file /boot/home/config/settings/intelliMouse \"15\\n0\\n1\\n2\\n43\\n\"\n"
    "load\nstart\nplug m1\n"
    "report m1 01 00 00 00\nreport m1 00 00 00 00\n"
    "report m1 01 00 00 00\nreport m1 00 00 00 00\n"
    "unload\n";

// The closing "-" makes the host read its script from standard input, where RunChild puts it. The
// options stand between the add-on and that "-", and the display is passed in the environment, not
// as an option.
ChildResult Host(const std::vector<std::string>& options, const std::string& display,
                 const std::string& script = kTwoSteps) {
  std::vector<std::string> arguments = {INPUT_SERVER_PATH, "--addon", ADDON_PATH};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back("-");
  return RunChild(arguments, script, {"DISPLAY=" + display});
}

// Two presses lead from workspace 0 to 2; the releases must not step, or the run would end further
// on. The client connects after the host has exited, so what it reads is the session's own state
// and not the host's account of it.
TEST(X11Host, TheButtonsActOnTheXSession) {
  XSession session(XSession::Manager::kOpenbox);
  ASSERT_FALSE(session.display().empty()) << session.error();
  const ChildResult result = Host({"--desktop", "x11"}, session.display());
  EXPECT_EQ(result.exit_status, 0) << result.err;
  EXPECT_NE(result.out.find("workspace 2"), std::string::npos) << result.out;
  TestClient client(session.display());
  EXPECT_EQ(client.ewmh().CurrentDesktop(), 2);
}

TEST(X11Host, DeliversTheMotionIntoTheXSession) {
  XSession session(XSession::Manager::kOpenbox);
  ASSERT_FALSE(session.display().empty()) << session.error();
  TestClient client(session.display());
  const auto pointer = [&](int* x, int* y) {
    Window root, child;
    int window_x, window_y;
    unsigned mask;
    XQueryPointer(client.display(), client.x().root(), &root, &child, x, y, &window_x, &window_y,
                  &mask);
  };
  // The starting point is measured, so nothing depends on where the server first puts the pointer.
  int x0, y0;
  pointer(&x0, &y0);
  // 10 right and 5 down as the mouse reports them, four pixels a count at the default speed.
  const ChildResult result = Host({"--deliver", "x11"}, session.display(),
                                  "load\nstart\nplug m1\nreport m1 00 0a 05 00\nunload\n");
  EXPECT_EQ(result.exit_status, 0) << result.err;
  int x1, y1;
  pointer(&x1, &y1);
  // 0x0a is 10 counts, and 10 * 4 makes 40 pixels; the 5 counts down make 20. This holds while the
  // pointer stays clear of the screen's edges, where X would stop it.
  EXPECT_EQ(x1 - x0, 40);
  EXPECT_EQ(y1 - y0, 20);
}

// In a terminal Ctrl+C interrupts the running program, so copying there takes Shift as well.
// MyTerm is not among the default terminals and counts as one only through --terminal.
TEST(X11Host, CopyReachesATerminalNamedOnTheCommandLineWithShift) {
  XSession session(XSession::Manager::kOpenbox);
  ASSERT_FALSE(session.display().empty()) << session.error();
  TestClient client(session.display());
  const Window terminal =
      client.Open({.title = "shell", .instance = "myterm", .class_name = "MyTerm"});
  ASSERT_NE(terminal, None);
  ASSERT_TRUE(client.Focus(terminal));
  // Button 0 copies.
  const ChildResult result =
      Host({"--deliver", "x11", "--terminal", "MyTerm"}, session.display(),
           "file /boot/home/config/settings/intelliMouse \"5\\n0\\n1\\n2\\n43\\n\"\n"
           "load\nstart\nplug m1\nreport m1 01 00 00 00\nreport m1 00 00 00 00\nunload\n");
  EXPECT_EQ(result.exit_status, 0) << result.err;
  // The presses of Control and Shift are passed over. Index 0 gives the key's unshifted symbol, so
  // XK_c is right even with Shift down.
  const auto press = client.Next([](const XEvent& event) {
    XKeyEvent key = event.xkey;
    return event.type == KeyPress && XLookupKeysym(&key, 0) == XK_c;
  });
  ASSERT_TRUE(press.has_value());
  EXPECT_EQ(press->xkey.window, terminal);
  // The mask leaves out other modifiers, such as a lock that happens to be on.
  EXPECT_EQ(press->xkey.state & (ControlMask | ShiftMask),
            static_cast<unsigned>(ControlMask | ShiftMask));
}

TEST(X11Host, AnXServerThatGoesAwayEndsTheScriptWithATeardownAndOneLine) {
  XSession session(XSession::Manager::kOpenbox);
  ASSERT_FALSE(session.display().empty()) << session.error();
  // TMPDIR points the host here, so that whatever it leaves behind can be found at the end.
  const host_testing::TempDir temporary;
  // The sleep is the moment to end the server in: the device is up, the press is still to come.
  const std::string script =
      "file /boot/home/config/settings/intelliMouse \"15\\n0\\n1\\n2\\n43\\n\"\n"
      "load\nstart\nplug m1\nsleep 1s\n"
      "report m1 01 00 00 00\nreport m1 00 00 00 00\n"
      "report m1 01 00 00 00\nreport m1 00 00 00 00\n"
      "unload\n";
  // RunChild would return only after the script's end; here the server has to go in the middle of
  // it.
  host_testing::ChildProcess host(
      {INPUT_SERVER_PATH, "--addon", ADDON_PATH, "--desktop", "x11", "-"}, script,
      {"DISPLAY=" + session.display(), "TMPDIR=" + temporary.path().string()});
  // Ending the server before this line appears could hit the host while it still connects, and the
  // error would be the one for a display that can't be opened.
  ASSERT_TRUE(host.ReadUntil(
      [](const std::string& out, const std::string&) {
        return out.find("thread    start") != std::string::npos;
      },
      host_testing::kChildLimit));
  session.KillServer();
  const ChildResult result = host.Finish(host_testing::kChildLimit);

  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, "input_server: the X server of display " + session.display() +
                            " went away: the run was ended\n");
  // The first press found the server gone; the run ended there, torn down as a signal would.
  EXPECT_EQ(host_testing::LinesStartingWith(result.out, "workspace ").size(), 1u) << result.out;
  // The device's thread was ended in order, although the script never got to its unload.
  EXPECT_NE(result.out.find("thread    end"), std::string::npos) << result.out;
  // Nothing is left of the temporary boot directory.
  EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
}

// Besides the exact message, the output must be empty: the host gives up before the script has
// printed anything. Status 1 stands for an X session that can't be used, while the usage errors in
// the next test give 2.
TEST(X11Host, RefusesWithoutAServerOrAWindowManager) {
  XSession bare(XSession::Manager::kNone);
  ASSERT_FALSE(bare.display().empty()) << bare.error();
  struct Case {
    std::vector<std::string> options;
    std::string display;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--desktop", "x11"}, ":65000", "input_server: cannot open the X display \":65000\"\n"},
      {{"--deliver", "x11"}, ":65000", "input_server: cannot open the X display \":65000\"\n"},
      {{"--desktop", "x11"},
       bare.display(),
       "input_server: no EWMH window manager runs on X display " + bare.display() + "\n"},
  };
  for (const Case& test : cases) {
    const ChildResult result = Host(test.options, test.display);
    EXPECT_EQ(result.exit_status, 1) << test.options[0];
    EXPECT_EQ(result.err, test.message);
    EXPECT_EQ(result.out, "");
  }
}

// No server answers on :65000, yet the status is 2 and not the 1 of a failed connection, so both
// mistakes are found before the host needs the display. The workspaces command is the script's
// first line, hence <stdin>:1.
TEST(X11Host, ASimulatedDesktopOrABrowserWithoutTheXSessionIsAUsageError) {
  const ChildResult script = Host({"--desktop", "x11"}, ":65000", "workspaces 4 0\nload\n");
  EXPECT_EQ(script.exit_status, 2);
  EXPECT_EQ(script.err, "<stdin>:1: sets up the simulated desktop, which --desktop x11 replaces\n");
  const ChildResult browser = Host({"--browser", "firefox"}, ":65000");
  EXPECT_EQ(browser.exit_status, 2);
  EXPECT_NE(browser.err.find("--browser"), std::string::npos) << browser.err;
}

}  // namespace
}  // namespace x11_testing
