// The add-on's workspace, minimise and browser buttons acting on a private GNOME Shell through
// scrollwick's extension.
#include <linux/input-event-codes.h>

#include <string>
#include <vector>

#include "GnomeAddonTest.h"
#include "intelliDriver/action_codes.h"

namespace gnome_testing {
namespace {

using platform::gnome::ShellWindow;

// Each test binds action codes to mouse buttons with Assign, presses them with Click, and then
// checks the result from outside the add-on. Window and workspace state is read back from the
// Shell, and key presses are taken from sink together with the window that had the focus. Windows
// are opened through session and awaited first, because their ids are what later focus calls and
// checks use. Assign has to come before Click, and a test that depends on the focus or the shown
// workspace sets it before clicking.
TEST_F(GnomeAddonTest, WorkspaceButtonsStepBothWaysAndStopAtBothEnds) {
  Assign(0, ACTION_NEXT_WORKSPACE);
  Assign(1, ACTION_PREV_WORKSPACE);
  struct Step {
    int button;
    int32_t shown;
  };
  // Button 1 steps back and button 0 forward over workspaces 0 to 2. The first step asks for -1
  // and stays at 0; two steps forward reach 2, and the third asks for 3 and stays at 2. Three
  // steps back then give 1, 0 and 0 again.
  const Step steps[] = {{1, 0}, {0, 1}, {0, 2}, {0, 2}, {1, 1}, {1, 0}, {1, 0}};
  for (const Step& step : steps) {
    Click(step.button);
    const std::optional<platform::gnome::ShellWorkspaces> workspaces = observer->Workspaces();
    ASSERT_TRUE(workspaces.has_value());
    EXPECT_EQ(workspaces->active, step.shown);
    EXPECT_EQ(workspaces->count, 3);
  }
  // The add-on asks for what it computed, past the ends too; the Shell does not go there.
  EXPECT_EQ(DesktopEffects(),
            (std::vector<std::string>{"workspace -1", "workspace 1", "workspace 2", "workspace 3",
                                      "workspace 1", "workspace 0", "workspace -1"}));
}

TEST_F(GnomeAddonTest, MinimisesTheActiveApplication) {
  session->OpenWindow("notes", "notes");
  const std::optional<ShellWindow> notes = AwaitWindow("notes", "notes");
  session->OpenSharedWindow("viewer", "a");
  const std::optional<ShellWindow> first = AwaitWindow("viewer", "a");
  session->OpenSharedWindow("viewer", "b");
  const std::optional<ShellWindow> second = AwaitWindow("viewer", "b");
  ASSERT_TRUE(notes && first && second) << session->ShellLog();
  // Both viewer windows must belong to one process, or minimising the application would not have
  // to reach the first one.
  ASSERT_EQ(first->pid, second->pid);
  ASSERT_TRUE(Focus(second->id));
  Assign(0, ACTION_MINIMIZE_APP);
  Click(0);
  // The desktop waited for the Shell: it shows them minimised at once.
  EXPECT_TRUE(Minimized(first->id));
  EXPECT_TRUE(Minimized(second->id));
  // The notes window belongs to another application, so it shows that the action did not simply
  // minimise everything.
  EXPECT_FALSE(Minimized(notes->id));
}

TEST_F(GnomeAddonTest, MinimisesAll) {
  session->OpenWindow("notes", "notes");
  session->OpenWindow("firefox", "page");
  session->OpenSharedWindow("viewer", "a");
  session->OpenSharedWindow("viewer", "b");
  std::vector<std::optional<ShellWindow>> windows = {
      AwaitWindow("notes", "notes"), AwaitWindow("firefox", "page"), AwaitWindow("viewer", "a"),
      AwaitWindow("viewer", "b")};
  // The loop stops the test before the click if a window never came, since the checks below read
  // through each optional.
  for (const std::optional<ShellWindow>& window : windows) {
    ASSERT_TRUE(window.has_value()) << session->ShellLog();
  }
  Assign(2, ACTION_MINIMIZE_ALL);
  Click(2);
  for (const std::optional<ShellWindow>& window : windows) {
    EXPECT_TRUE(Minimized(window->id)) << window->title;
  }
}

TEST_F(GnomeAddonTest, BrowserButtonsReachTheFrontBrowserWindowAmongWindowsOfOneTitle) {
  // Two browser windows of one process and another application's window, all of one title: the
  // browser is told by its app id, its window by its frame.
  session->OpenSharedWindow("firefox", "Start Page");
  const std::optional<ShellWindow> back = AwaitWindow("firefox", "Start Page");
  session->OpenSharedWindow("firefox", "Start Page");
  const std::optional<ShellWindow> front = AwaitWindow("firefox", "Start Page");
  session->OpenWindow("notes", "Start Page");
  const std::optional<ShellWindow> elsewhere = AwaitWindow("notes", "Start Page");
  ASSERT_TRUE(back && front && elsewhere) << session->ShellLog();
  // This makes front the browser window used last. Giving the focus to the notes window afterwards
  // does not change which of the two browser windows is ahead.
  ASSERT_TRUE(Focus(front->id));
  struct Case {
    int32 code;
    std::vector<uint16> keys;
  };
  const Case cases[] = {{ACTION_BROWSER_FORWARD, {KEY_LEFTALT, KEY_RIGHT}},
                        {ACTION_BROWSER_BACK, {KEY_LEFTALT, KEY_LEFT}},
                        {ACTION_BROWSER_STOP, {KEY_ESC}},
                        {ACTION_BROWSER_RELOAD, {KEY_F5}},
                        {ACTION_BROWSER_HOME, {KEY_LEFTALT, KEY_HOME}}};
  for (const Case& test : cases) {
    // Another window has the focus: the command activates the browser's window itself.
    ASSERT_TRUE(Focus(elsewhere->id)) << test.code;
    Assign(0, test.code);
    Click(0);
    const std::vector<Pressed> pressed = sink->Taken();
    // One press per round means that nothing is left over from the round before, and it guards the
    // pressed[0] below.
    ASSERT_EQ(pressed.size(), 1u) << test.code << ": " << Details() << session->ShellLog();
    EXPECT_EQ(pressed[0].keys, test.keys) << test.code;
    EXPECT_EQ(pressed[0].focused, front->id) << test.code;
  }
  std::lock_guard lock(details_mutex);
  // The message after << is evaluated on failure alone, so details.front() is not reached while
  // the list is empty.
  EXPECT_TRUE(details.empty()) << details.front();
}

TEST_F(GnomeAddonTest, BrowserCommandShowsTheWorkspaceOfTheBrowsersWindow) {
  // A new window opens on the workspace shown.
  ASSERT_TRUE(observer->ActivateWorkspace(2));
  session->OpenWindow("firefox", "Start Page");
  const std::optional<ShellWindow> page = AwaitWindow("firefox", "Start Page");
  ASSERT_TRUE(page) << session->ShellLog();
  ASSERT_EQ(page->workspace, 2);
  ASSERT_TRUE(observer->ActivateWorkspace(0));
  // Workspace 0 has to be showing before the click; otherwise the final check for 2 could pass on
  // the state left from opening the page.
  ASSERT_TRUE(Eventually([&] { return observer->Workspaces()->active == 0; }));
  Assign(0, ACTION_BROWSER_BACK);
  Click(0);
  const std::vector<Pressed> pressed = sink->Taken();
  ASSERT_EQ(pressed.size(), 1u) << Details();
  EXPECT_EQ(pressed[0].focused, page->id);
  EXPECT_EQ(observer->Workspaces()->active, 2);
}

TEST_F(GnomeAddonTest, BrowserCommandPressesNothingWithoutASinkThatCan) {
  session->OpenWindow("firefox", "Start Page");
  const std::optional<ShellWindow> page = AwaitWindow("firefox", "Start Page");
  ASSERT_TRUE(page) << session->ShellLog();
  // The browser window is already there, so the missing sink is what remains to stop the key
  // press.
  platform::SetEventSink(nullptr);
  Assign(0, ACTION_BROWSER_RELOAD);
  Click(0);
  std::lock_guard lock(details_mutex);
  ASSERT_EQ(details.size(), 1u);
  EXPECT_NE(details[0].find("F5 not pressed"), std::string::npos) << details[0];
}

}  // namespace
}  // namespace gnome_testing
