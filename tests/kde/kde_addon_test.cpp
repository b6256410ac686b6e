// The add-on's workspace, minimise and browser buttons acting on a private headless KWin, with a
// recording event sink for the browser's shortcuts.
#include <linux/input-event-codes.h>

#include <nlohmann/json.hpp>

#include "KwinSession.h"
#include "RecordingSink.h"
#include "intelliDriver/action_codes.h"
#include "platform/control/Backends.h"
#include "platform/kde/KdeDesktop.h"
#include "support/DesktopTest.h"

namespace kde_testing {
namespace {

using Json = nlohmann::json;

// Clicks the add-on's buttons and checks what reaches a real KWin. SetUp opens the KDE backend on
// the session's bus and installs it and the recording sink for the add-on to act through; TearDown
// undoes this in the reverse order. A test assigns an action code to a button, clicks it, and
// reads the outcome from the backend, from the sink, or from KWin itself by a script. The session
// is declared before the sink and the backend because both depend on it, and members are destroyed
// in reverse order.
class KdeAddonTest : public testing_support::ButtonDeviceTest {
 protected:
  void SetUp() override {
    // The session member has already tried to start KWin by now. A machine without KWin skips the
    // test, but with CI set the same lack is a failure, so the suite cannot pass there by
    // skipping.
    if (session.missing()) {
      if (std::getenv("CI") != nullptr) FAIL() << session.error();
      GTEST_SKIP() << session.error();
    }
    ButtonDeviceTest::SetUp();
    ASSERT_FALSE(session.bus_address().empty()) << session.error();
    platform::kde::KdeOptions options;
    options.bus_address = session.bus_address();
    options.wait = std::chrono::milliseconds(3000);
    std::string error;
    desktop = platform::kde::KdeDesktop::Open(options, error);
    ASSERT_NE(desktop, nullptr) << error;
    // The backend is installed as a plain pointer while the fixture keeps ownership, so it must be
    // taken out again before `desktop` is reset.
    platform::desktop::SetDesktopBackend(desktop.get());
    platform::SetEventSink(&sink);
  }
  void TearDown() override {
    platform::SetEventSink(nullptr);
    // TearDown runs even when SetUp skipped or failed. Without KWin the base SetUp was never
    // reached, so its TearDown is left out too.
    if (!session.missing()) ButtonDeviceTest::TearDown();  // puts the simulated desktop back first
    desktop.reset();
  }

  void Click(int index) {
    Press(index);
    Release(index);
  }
  team_id OpenApp(const std::string& app_id, const std::string& title, int count = 1) {
    const pid_t pid = session.OpenWindows(app_id, title, count);
    // Waits for exactly `count` windows, as the backend hears of them some time after the process
    // starts. This is EXPECT because ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(Eventually([&] {
      return desktop->WindowTokens(static_cast<team_id>(pid)).size() == size_t(count);
    })) << app_id;
    return static_cast<team_id>(pid);
  }
  Json Minimised(const std::string& app_id) {
    const std::optional<std::string> text = session.Evaluate(
        "workspace.clientList().filter(function (c) { return c.resourceClass == '" + app_id +
        "'; }).map(function (c) { return c.minimized; })");
    // A script that did not run gives a null value, which equals none of the expected arrays, so
    // the comparison in the test fails.
    return text ? Json::parse(*text, nullptr, false) : Json();
  }

  KwinSession session;
  RecordingSink sink{session};
  std::unique_ptr<platform::kde::KdeDesktop> desktop;
};

TEST_F(KdeAddonTest, WorkspaceButtonsStepBothWaysAndStopAtBothEnds) {
  ASSERT_TRUE(session.AddDesktop("two"));
  ASSERT_TRUE(session.AddDesktop("three"));
  ASSERT_TRUE(Eventually([&] { return desktop->CountWorkspaces() == 3; }));
  Assign(0, ACTION_NEXT_WORKSPACE);
  Assign(1, ACTION_PREV_WORKSPACE);
  struct Step {
    int button;
    int32 shown;
  };
  // Starting from workspace 0, "previous" stays at 0, three "next" clicks give 1, 2 and 2, and
  // three "previous" clicks give 1, 0 and 0.
  const Step steps[] = {{1, 0}, {0, 1}, {0, 2}, {0, 2}, {1, 1}, {1, 0}, {1, 0}};
  for (const Step& step : steps) {
    Click(step.button);
    EXPECT_EQ(desktop->CurrentWorkspace(), step.shown);
  }
  // These are the workspaces asked for, not those shown: "workspace 3" is asked from 2 and
  // "workspace -1" from 0. The buttons only add or subtract one; staying in range is left to the
  // backend.
  EXPECT_EQ(DesktopEffects(),
            (std::vector<std::string>{"workspace -1", "workspace 1", "workspace 2", "workspace 3",
                                      "workspace 1", "workspace 0", "workspace -1"}));
}

TEST_F(KdeAddonTest, MinimisesTheActiveApplicationThenAll) {
  OpenApp("org.example.notes", "Notes");
  const team_id viewer = OpenApp("org.example.viewer", "Viewer", 2);
  // KWin makes a new window active once it is shown, which may come after the backend has heard
  // of it.
  ASSERT_TRUE(Eventually([&] {
    const std::optional<platform::desktop::RunningApp> active = desktop->ActiveApp();
    return active && active->team == viewer;
  }));
  Assign(0, ACTION_MINIMIZE_APP);
  Assign(1, ACTION_MINIMIZE_ALL);
  Click(0);
  EXPECT_EQ(Minimised("org.example.viewer"), Json::parse("[true, true]"));
  EXPECT_EQ(Minimised("org.example.notes"), Json::parse("[false]"));
  Click(1);
  EXPECT_EQ(Minimised("org.example.notes"), Json::parse("[true]"));
}

TEST_F(KdeAddonTest, BrowserButtonsReachTheFrontWindowAmongTwoOfOneTitle) {
  // Opened second, the front one is the one KWin made active last.
  OpenApp("firefox", "Start Page", 2);
  OpenApp("org.example.notes", "Notes");
  const std::optional<std::string> ids = session.Evaluate(
      "workspace.clientList().filter(function (c) { return c.resourceClass == 'firefox'; })"
      ".map(function (c) { return String(c.internalId); })");
  ASSERT_TRUE(ids.has_value());
  // Both browser windows have the same title, so only the internal id tells which one was reached.
  const Json front = Json::parse(*ids)[1];
  struct Case {
    int32 code;
    std::vector<uint16> keys;
  };
  const Case cases[] = {{ACTION_BROWSER_FORWARD, {KEY_LEFTALT, KEY_RIGHT}},
                        {ACTION_BROWSER_BACK, {KEY_LEFTALT, KEY_LEFT}},
                        {ACTION_BROWSER_STOP, {KEY_ESC}},
                        {ACTION_BROWSER_RELOAD, {KEY_F5}},
                        {ACTION_BROWSER_HOME, {KEY_LEFTALT, KEY_HOME}}};
  size_t pressed = 0;
  for (const Case& test : cases) {
    // The notes have the focus: the command activates the browser's window itself.
    session.Evaluate(
        "workspace.clientList().filter(function (c) { return c.resourceClass == "
        "'org.example.notes'; }).map(function (c) { workspace.activeClient = c; return 0; })");
    Assign(0, test.code);
    Click(0);
    const std::vector<RecordingSink::Press> presses = sink.Presses();
    // Each click must add exactly one shortcut: 1 after the first case, 5 after the last.
    ASSERT_EQ(presses.size(), ++pressed) << test.code;
    EXPECT_EQ(presses.back().keys, test.keys) << test.code;
    // The sink asked KWin for the active window while the shortcut was being sent, so a match
    // shows the activation came first.
    EXPECT_EQ(Json::parse(presses.back().active, nullptr, false), front) << test.code;
  }
}

}  // namespace
}  // namespace kde_testing
