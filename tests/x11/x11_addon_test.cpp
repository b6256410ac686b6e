// The add-on's workspace, minimise, launch and browser buttons acting on a private X session.
#include <X11/keysym.h>

#include <filesystem>
#include <string>
#include <vector>

#include "XAddonTest.h"
#include "intelliDriver/action_codes.h"
#include "support/Fifo.h"

namespace x11_testing {
namespace {

// Differs from kEditor and kBrowser, so its windows count as an application of their own.
constexpr team_id kViewer = 5000004;  // one more of the tests' own teams

// Button 0 steps forward and button 1 back. The first click asks for -1 from workspace 0 and the
// fifth for 4 from workspace 3; both are logged, yet the shown desktop stays where it was.
TEST_F(XAddonTest, WorkspaceButtonsStepBothWaysAndStopAtBothEnds) {
  Assign(0, ACTION_NEXT_WORKSPACE);
  Assign(1, ACTION_PREV_WORKSPACE);
  struct Step {
    int button;
    // What the window manager reports after the click, which differs from the logged request at
    // the two ends.
    long shown;
  };
  const Step steps[] = {{1, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 3}, {1, 2}, {1, 1}, {1, 0}, {1, 0}};
  for (const Step& step : steps) {
    Click(step.button);
    EXPECT_EQ(client->ewmh().CurrentDesktop(), step.shown);
  }
  // The add-on asks for what it computed, past the ends too; the desktop does not go there.
  EXPECT_EQ(DesktopEffects(),
            (std::vector<std::string>{"workspace -1", "workspace 1", "workspace 2", "workspace 3",
                                      "workspace 4", "workspace 2", "workspace 1", "workspace 0",
                                      "workspace -1"}));
}

TEST_F(XAddonTest, MinimisesTheActiveApplication) {
  const Window other = client->Open({.title = "notes", .pid = kEditor});
  const Window first = client->Open({.title = "a", .pid = kViewer, .x = 400});
  const Window second = client->Open({.title = "b", .pid = kViewer, .x = 700});
  ASSERT_NE(second, None);
  // The button acts on whichever application is active, so the click has to wait until the window
  // mapped last has the focus.
  ASSERT_TRUE(client->WaitUntil([&] { return client->ewmh().ActiveWindow() == second; }));
  Assign(0, ACTION_MINIMIZE_APP);
  Click(0);
  // This window never had to be the active one itself: it goes because it shares its process with
  // the window that was.
  EXPECT_TRUE(Hidden(first));
  EXPECT_TRUE(Hidden(second));
  EXPECT_FALSE(Hidden(other));
}

TEST_F(XAddonTest, MinimisesAllButTheDock) {
  // The panel belongs to a process with a dock, which the desktop takes for the Deskbar and the
  // button leaves alone.
  const Window panel = client->Open(PanelWindow());
  const Window notes = client->Open({.title = "notes", .pid = kEditor});
  const Window page =
      client->Open({.title = "page", .class_name = "firefox", .pid = kBrowser, .x = 400});
  // Opened without a process number, so it belongs to the test's own process and is minimised like
  // the rest.
  const Window own = client->Open({.title = "mine", .x = 700});
  ASSERT_NE(own, None);
  Assign(2, ACTION_MINIMIZE_ALL);
  Click(2);
  EXPECT_FALSE(Hidden(panel));
  EXPECT_TRUE(Hidden(notes));
  EXPECT_TRUE(Hidden(page));
  EXPECT_TRUE(Hidden(own));
}

TEST_F(XAddonTest, LaunchesAnExecutable) {
  // The script writes into this pipe, so a line read from it proves that the program ran and not
  // merely that a launch was logged.
  testing_support::Fifo started(boot_directory + "/started");
  // The started program sees the real file system, so the script needs the pipe's real path, while
  // the add-on is given the /boot path.
  WriteBootFile("/boot/home/hello", "#!/bin/sh\necho launched > '" + started.path() + "'\n");
  // The file is written as plain data and has to be made executable before it can be launched.
  std::filesystem::permissions(boot_directory + "/home/hello", std::filesystem::perms::owner_all);
  Assign(0, ACTION_LAUNCH, "/boot/home/hello");
  Click(0);
  EXPECT_EQ(started.ReadLine(), "launched");
  EXPECT_EQ(DesktopEffects(), std::vector<std::string>{R"(launch    "/boot/home/hello" ok)"});
}

TEST_F(XAddonTest, BrowserButtonsReachTheFrontWindowAmongTwoOfOneTitle) {
  // Mapped first, so scripting knows it as window 0; the one mapped later is in front, and only
  // its frame tells the two apart.
  const Window back = client->Open({.title = "Start Page",
                                    .instance = "Navigator",
                                    .class_name = "firefox",
                                    .pid = kBrowser,
                                    .x = 50,
                                    .y = 60});
  const Window front = client->Open({.title = "Start Page",
                                     .instance = "Navigator",
                                     .class_name = "firefox",
                                     .pid = kBrowser,
                                     .x = 600,
                                     .y = 400});
  ASSERT_NE(front, None);
  struct Case {
    int32 code;
    KeySym key;
    bool alt;
  };
  const Case cases[] = {{ACTION_BROWSER_FORWARD, XK_Right, true},
                        {ACTION_BROWSER_BACK, XK_Left, true},
                        {ACTION_BROWSER_STOP, XK_Escape, false},
                        {ACTION_BROWSER_RELOAD, XK_F5, false},
                        {ACTION_BROWSER_HOME, XK_Home, true}};
  for (const Case& test : cases) {
    // Another window has the focus: the command activates the browser's window itself.
    const Window elsewhere = client->Open({.title = "elsewhere", .pid = kEditor, .x = 300});
    // Taking the focus away in each round keeps the activation done by one command from helping
    // the next.
    ASSERT_TRUE(client->Focus(elsewhere));
    Assign(0, test.code);
    Click(0);
    auto key = client->Next([](const XEvent& event) {
      // XLookupKeysym wants a pointer it may write through, so the constant event is copied first.
      XKeyEvent pressed = event.xkey;
      // For a shortcut with Alt, the press of Alt arrives first and is passed over.
      return event.type == KeyPress && XLookupKeysym(&pressed, 0) != XK_Alt_L;
    });
    ASSERT_TRUE(key.has_value()) << test.code;
    EXPECT_EQ(key->xkey.window, front) << test.code;
    EXPECT_EQ(XLookupKeysym(&key->xkey, 0), test.key) << test.code;
    // The mask is the modifier state at the moment of the press, so it shows that Alt was already
    // down when the key came.
    EXPECT_EQ((key->xkey.state & Mod1Mask) != 0, test.alt) << test.code;
    // Both windows have the same title and process, so a mix-up of the two would show here.
    EXPECT_TRUE(client->Received(EventOn(back, KeyPress)).empty()) << test.code;
    // Each round opens this window anew, so the old one is removed to keep them from piling up.
    XDestroyWindow(client->display(), elsewhere);
  }
}

}  // namespace
}  // namespace x11_testing
