// The add-on's workspace and browser buttons acting on a private headless sway.
#include "SwayTest.h"
#include "intelliDriver/action_codes.h"
#include "platform/control/Backends.h"
#include "platform/desktop/BrowserWindows.h"
#include "support/DesktopTest.h"

namespace sway_testing {
namespace {

// Puts a real sway desktop and a recording sink behind the simulated button device, so a click
// travels from the device through the add-on to sway or to the sink. Both are registered as raw
// pointers while the fixture owns the objects, so each must be unregistered before it is
// destroyed.
class SwayAddonTest : public testing_support::ButtonDeviceTest {
 protected:
  void SetUp() override {
    // The base comes first because the sway backend set further down has to replace the simulated
    // desktop, not be replaced by it.
    ButtonDeviceTest::SetUp();
    SKIP_WITHOUT("sway");
    SKIP_WITHOUT("foot");
    sway = std::make_unique<test_support::HeadlessSway>(kAssignments);
    ASSERT_FALSE(sway->ipc_socket().empty()) << sway->error();
    platform::sway::SwayOptions options;
    options.socket = sway->ipc_socket();
    options.wait = kWait;
    std::string error;
    desktop = platform::sway::SwayDesktop::Open(options, error);
    ASSERT_NE(desktop, nullptr) << error;
    platform::desktop::SetDesktopBackend(desktop.get());
    sink = std::make_unique<RecordingSink>(*sway);
    platform::SetEventSink(sink.get());
  }
  void TearDown() override {
    // The sink itself is destroyed later, with the fixture; from here on nothing is delivered to
    // it.
    platform::SetEventSink(nullptr);
    ButtonDeviceTest::TearDown();  // puts the simulated desktop back first
    desktop.reset();
    sway.reset();
  }
  void Click(int index) {
    Press(index);
    Release(index);
  }
  ::testing::AssertionResult Open(const std::string& command_line, const std::string& app_id,
                                  size_t count = 1) {
    return OpenWindows(*sway, command_line, app_id, count);
  }

  std::unique_ptr<test_support::HeadlessSway> sway;
  std::unique_ptr<platform::sway::SwayDesktop> desktop;
  std::unique_ptr<RecordingSink> sink;
};

TEST_F(SwayAddonTest, WorkspaceButtonsStepBothWaysAndStopAtBothEnds) {
  for (const char* id : {"one", "two", "ten"}) ASSERT_TRUE(Open(std::string("foot -a ") + id, id));
  Assign(0, ACTION_NEXT_WORKSPACE);
  Assign(1, ACTION_PREV_WORKSPACE);
  struct Step {
    int button;
    const char* shown;
  };
  // A step goes to the neighbouring workspace that exists, not to the next number: from "2" the
  // next is "10". A repeated "10" or "1" is a click at an end, which must stay there instead of
  // wrapping round.
  const Step steps[] = {{1, "1"}, {0, "2"}, {0, "10"}, {0, "10"}, {1, "2"}, {1, "1"}, {1, "1"}};
  for (const Step& step : steps) {
    Click(step.button);
    // Read from sway itself and without a wait, so the switch must be complete when the click
    // returns.
    EXPECT_EQ(FocusedWorkspace(*sway), step.shown);
  }
}

TEST_F(SwayAddonTest, BrowserButtonsReachTheFrontWindowOnItsWorkspaceAmongTwoOfOneTitle) {
  // footclient's windows share the server's process: one browser with two windows.
  ASSERT_TRUE(StartFootServer(*sway));
  ASSERT_TRUE(Open("footclient -a firefox -T 'Start Page'", "firefox"));
  // The count is the total for the app id, so this waits for the second window beside the first.
  ASSERT_TRUE(Open("footclient -a firefox -T 'Start Page'", "firefox", 2));
  // The criterion matches both windows, so the whole browser leaves for workspace 2, out of sight
  // once workspace 1 is shown.
  ASSERT_TRUE(sway->Message({"[app_id=\"^firefox$\"] move workspace 2"}));
  const std::vector<View> pages = ViewsOf(Views(sway->Tree()), "firefox");
  // Focused last of the two, the second is in front.
  ASSERT_TRUE(sway->Message({"[con_id=" + std::to_string(pages[1].id) + "] focus"}));
  ASSERT_TRUE(sway->Message({"workspace number 1"}));
  ASSERT_TRUE(Open("foot -a editor", "editor"));
  const View editor = ViewsOf(Views(sway->Tree()), "editor").at(0);
  ASSERT_EQ(editor.workspace, "1");

  const int32 codes[] = {ACTION_BROWSER_FORWARD, ACTION_BROWSER_BACK, ACTION_BROWSER_STOP,
                         ACTION_BROWSER_RELOAD, ACTION_BROWSER_HOME};
  // Paired with the codes by index, so both lists must keep one order: index 1 is
  // ACTION_BROWSER_BACK and 'NPBK'.
  const uint32 commands[] = {'NPFW', 'NPBK', 'NPST', 'NPRL', 'NPHM'};
  for (size_t index = 0; index < std::size(codes); ++index) {
    // The round before left the focus on the browser. Without going back to the editor, later
    // rounds would pass even if the button moved no focus.
    ASSERT_TRUE(sway->Message({"[con_id=" + std::to_string(editor.id) + "] focus"}));
    // Cleared so that the single press expected below is this click's own.
    sink->presses.clear();
    Assign(0, codes[index]);
    Click(0);
    ASSERT_EQ(sink->presses.size(), 1u) << codes[index];
    EXPECT_EQ(sink->presses[0].keys, platform::desktop::BrowserShortcutFor(commands[index])->keys);
    // Pressed once the front window had the focus, not into the editor that had it before.
    EXPECT_EQ(sink->presses[0].focused, pages[1].id) << codes[index];
  }
}

}  // namespace
}  // namespace sway_testing
