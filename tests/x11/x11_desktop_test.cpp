// The X11 desktop on a private Xvfb with openbox: workspaces, applications, minimising and the
// browser's windows.
#include <X11/keysym.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "XDesktopTest.h"
#include "platform/desktop/Messenger.h"
#include "platform/desktop/WindowClasses.h"

namespace x11_testing {
namespace {

// In microseconds, as bigtime_t counts, so a scripting message below is given a tenth of a second.
constexpr bigtime_t kReplyTimeout = 100000;

// The four workspaces are numbered 0 to 3, so 0 - 1 and 3 + 1 are the two requests that fall
// outside and must leave the number as it was. Each result is read twice, from the desktop and
// over the client's own connection.
TEST_F(XDesktopTest, StepsThroughWorkspacesAndStopsAtBothEnds) {
  ASSERT_EQ(desktop->CountWorkspaces(), 4);
  struct Case {
    int32 from, step, expected;
  };
  const Case cases[] = {{0, 1, 1},  {1, 1, 2},  {2, -1, 1}, {1, -1, 0},
                        {0, -1, 0}, {3, -1, 2}, {3, 1, 3}};
  // The window manager publishes the current workspace's number in this root window property, so a
  // PropertyNotify for it stands for one write of the number.
  const Atom current = client->x().atom("_NET_CURRENT_DESKTOP");
  const auto changed = [&](const XEvent& event) {
    return event.type == PropertyNotify && event.xproperty.atom == current;
  };
  for (const Case& test : cases) {
    desktop->ActivateWorkspace(test.from);
    ASSERT_EQ(desktop->CurrentWorkspace(), test.from);
    // Takes away the changes that reaching test.from caused. Left in, the move from 2 to 3 before
    // the last case would be counted below as well and make two changes out of one.
    client->Received(changed);
    desktop->ActivateWorkspace(desktop->CurrentWorkspace() + test.step);
    EXPECT_EQ(desktop->CurrentWorkspace(), test.expected) << test.from << " + " << test.step;
    EXPECT_EQ(client->ewmh().CurrentDesktop(), test.expected);
    // A request past either end changes nothing: a later one is the only change seen.
    if (test.expected == test.from) {
      // Has to differ from test.from, or there would be no later change to see.
      const int32 other = test.from == 0 ? 1 : 0;
      desktop->ActivateWorkspace(other);
      EXPECT_EQ(client->Received(changed).size(), 1u) << test.from << " + " << test.step;
      EXPECT_EQ(desktop->CurrentWorkspace(), other);
    }
  }
}

// Each window is traced to a process, and a process is listed once, at the place of its first
// window. Three windows are mapped here, for kEditor, the test itself and kEditor again, which
// makes two teams.
TEST_F(XDesktopTest, ApplicationsAreProcessesInMappingOrder) {
  const Window editor =
      client->Open({.title = "notes", .instance = "gedit", .class_name = "Gedit", .pid = kEditor});
  // No _NET_WM_PID: the resource extension names the test's own process.
  const Window own = client->Open({.title = "mine", .instance = "xeyes", .class_name = "XEyes"});
  const Window second = client->Open(
      {.title = "more", .instance = "gedit", .class_name = "Gedit", .pid = kEditor, .x = 500});
  ASSERT_NE(editor, None);
  ASSERT_NE(own, None);
  ASSERT_NE(second, None);

  EXPECT_EQ(desktop->ListApps(), (std::vector<team_id>{kEditor, getpid()}));
  EXPECT_EQ(desktop->FindApp(kEditor)->signature, "application/x-vnd.x11-gedit");
  EXPECT_EQ(desktop->FindApp(getpid())->signature, "application/x-vnd.x11-xeyes");
  EXPECT_EQ(desktop->FindApp("application/x-vnd.x11-xeyes")->team, getpid());
  // No window claims this id, and it lies above 4194304, the highest limit Linux allows for
  // process ids, so it can't meet a running process by chance.
  EXPECT_FALSE(desktop->FindApp(4999999).has_value());

  // The window mapped last gets the focus.
  ASSERT_TRUE(client->WaitUntil([&] { return client->ewmh().ActiveWindow() == second; }));
  ASSERT_TRUE(desktop->ActiveApp().has_value());
  EXPECT_EQ(desktop->ActiveApp()->team, kEditor);
  ASSERT_TRUE(client->Focus(own));
  EXPECT_EQ(desktop->ActiveApp()->team, getpid());
}

// The first two claims turn negative when read as signed 32 bits, 0x80000000 into -2147483648,
// while 0 fits but names no process. The list and the window's record must agree on the team found
// instead.
TEST_F(XDesktopTest, ANumberThatIsNoProcessIdBelongsToNoTeam) {
  // 0xFFFFFFFB is -5 in 32 bits; past pid_t's range too. The resource extension then tells: the
  // test's own process.
  for (const long claimed : {0xFFFFFFFBL, 0x80000000L, 0L}) {
    const Window window = client->Open({.title = "odd", .pid = claimed});
    ASSERT_NE(window, None) << claimed;
    EXPECT_EQ(desktop->ListApps(), std::vector<team_id>{getpid()}) << claimed;
    const auto record = desktop->FindWindow(static_cast<int32>(window));
    ASSERT_TRUE(record.has_value()) << claimed;
    EXPECT_EQ(record->team, getpid()) << claimed;
    XDestroyWindow(client->display(), window);
    // All these windows end up with the test's own process, so one still listed in the next round
    // could supply the expected team in place of the new window.
    ASSERT_TRUE(client->WaitUntil([&] { return client->ewmh().ClientList().empty(); }));
  }
}

// Two desktops watch the same server and are asked about the same focused window. The first two
// cases stay true for the one with MyTerm, so its list extends the defaults and doesn't replace
// them.
TEST_F(XDesktopTest, TellsWhetherTheFocusedWindowIsATerminal) {
  platform::x11::X11Options options{session.display(), {}, kEventLimit};
  options.terminals = {"MyTerm"};
  std::string error;
  const auto own = platform::x11::X11Desktop::Open(options, error);
  ASSERT_NE(own, nullptr) << error;
  struct Case {
    const char* instance;
    const char* class_name;
    bool terminal;       // with the defaults alone
    bool with_own_list;  // with MyTerm added
  };
  const Case cases[] = {{"xterm", "XTerm", true, true},
                        {"gnome-terminal-server", "Gnome-terminal", true, true},
                        {"myterm", "MyTerm", false, true},
                        {"gedit", "Gedit", false, false}};
  int x = 0;
  for (const Case& test : cases) {
    // The windows stay open from case to case, so at the last one three terminals are still there
    // and only the focus on gedit makes the answer false.
    const Window window = client->Open({.title = test.class_name,
                                        .instance = test.instance,
                                        .class_name = test.class_name,
                                        .pid = kEditor,
                                        .x = x += 200});
    ASSERT_NE(window, None);
    ASSERT_TRUE(client->Focus(window));
    EXPECT_EQ(desktop->FocusedWindowIsTerminal(), test.terminal) << test.class_name;
    EXPECT_EQ(own->FocusedWindowIsTerminal(), test.with_own_list) << test.class_name;
  }
}

TEST_F(XDesktopTest, ALostServerLeavesAnEmptyDesktopThatSaysSoOnce) {
  ASSERT_NE(client->Open({.title = "notes", .pid = kEditor}), None);
  // Declared before the watched desktop, whose callback holds a reference to it, so that it
  // outlives that desktop.
  std::vector<std::string> told;
  platform::x11::X11Options options{session.display(), {}, kEventLimit};
  options.lost = [&](const std::string& why) { told.push_back(why); };
  std::string error;
  auto watched = platform::x11::X11Desktop::Open(options, error);
  ASSERT_NE(watched, nullptr) << error;
  ASSERT_EQ(watched->ListApps(), std::vector<team_id>{kEditor});
  const std::string display = session.display();
  session.KillServer();

  // Each call answers at once, and none waits for the window manager that is gone with it.
  watched->ActivateWorkspace(1);
  EXPECT_EQ(watched->CurrentWorkspace(), 0);
  EXPECT_EQ(watched->CountWorkspaces(), 1);
  EXPECT_TRUE(watched->ListApps().empty());
  EXPECT_FALSE(watched->ActiveApp().has_value());
  EXPECT_EQ(watched->MinimizeTeam(kEditor, BRect(), false), B_BAD_TEAM_ID);
  EXPECT_FALSE(watched->FocusedWindowIsTerminal());
  // Seven calls were made after the server ended, and the callback ran for one of them.
  EXPECT_EQ(told, std::vector<std::string>{"the X server of display " + display + " went away"});
  watched.reset();  // closes what is left of the connection
  EXPECT_EQ(told.size(), 1u);
}

TEST_F(XDesktopTest, MinimisesEveryWindowOfTheActiveApplication) {
  const Window other = client->Open({.title = "other", .pid = kEditor});
  const Window first = client->Open({.title = "a", .pid = kBrowser, .x = 400});
  const Window second = client->Open({.title = "b", .pid = kBrowser, .x = 700});
  ASSERT_NE(second, None);
  ASSERT_TRUE(client->WaitUntil([&] { return client->ewmh().ActiveWindow() == second; }));
  const auto active = desktop->ActiveApp();
  ASSERT_TRUE(active.has_value());
  ASSERT_EQ(active->team, kBrowser);

  EXPECT_EQ(desktop->MinimizeTeam(active->team, BRect(), false), B_OK);
  EXPECT_TRUE(Hidden(first));
  EXPECT_TRUE(Hidden(second));
  EXPECT_FALSE(Hidden(other));
  // Already hidden: nothing to wait for.
  EXPECT_EQ(desktop->MinimizeTeam(active->team, BRect(), false), B_OK);
  // A team without windows is an error, unlike one whose windows are all hidden already.
  EXPECT_EQ(desktop->MinimizeTeam(4999999, BRect(), false), B_BAD_TEAM_ID);
}

TEST_F(XDesktopTest, AProcessWithADockIsTheDeskbar) {
  const Window panel = client->Open(PanelWindow());
  const Window page = client->Open(
      {.title = "page", .instance = "Navigator", .class_name = "firefox", .pid = kBrowser});
  ASSERT_NE(panel, None);
  ASSERT_NE(page, None);
  EXPECT_EQ(desktop->ListApps(), (std::vector<team_id>{kPanel, kBrowser}));
  // The dock window makes its process the Deskbar, while the browser is known by its class. The
  // panel still counts as an application and keeps its place in the list above.
  EXPECT_EQ(desktop->FindApp(kPanel)->signature, platform::desktop::kDeskbarSignature);
  EXPECT_EQ(desktop->FindApp(kBrowser)->signature, platform::desktop::kBrowserSignature);
}

// WindowTokens lists the front window first and FindWindow includes the decoration; scripting
// counts in mapping order and gives the client area. The titles are the same, so only ids and
// places tell the two windows apart.
TEST_F(XDesktopTest, ListsTheBrowsersWindowsFrontFirstWithTheDecoratorsFrame) {
  const Window back = client->Open({.title = "Start Page",
                                    .instance = "Navigator",
                                    .class_name = "firefox",
                                    .pid = kBrowser,
                                    .x = 50,
                                    .y = 60,
                                    .width = 400,
                                    .height = 300});
  const Window front = client->Open({.title = "Start Page",
                                     .instance = "Navigator",
                                     .class_name = "firefox",
                                     .pid = kBrowser,
                                     .x = 600,
                                     .y = 400,
                                     .width = 320,
                                     .height = 200});
  ASSERT_NE(front, None);
  const std::vector<int32> tokens = desktop->WindowTokens(kBrowser);
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(static_cast<Window>(tokens[0]), front);
  EXPECT_EQ(static_cast<Window>(tokens[1]), back);
  const auto area = client->ewmh().ClientAreaOf(front);
  ASSERT_TRUE(area.has_value());
  const auto window = desktop->FindWindow(tokens[0]);
  ASSERT_TRUE(window.has_value());
  EXPECT_EQ(window->team, kBrowser);
  EXPECT_EQ(window->name, "Start Page");
  // The frame adds 5 pixels left, right and below, and 24 above. Its edges are the last pixels
  // inside, hence the - 1: a client area from x = 605 and 320 wide ends at 924, and its frame runs
  // from 600 to 929.
  EXPECT_EQ(window->left, area->x - 5);
  EXPECT_EQ(window->top, area->y - 24);
  EXPECT_EQ(window->right, area->x + 320 - 1 + 5);
  EXPECT_EQ(window->bottom, area->y + 200 - 1 + 5);
  EXPECT_FALSE(desktop->FindWindow(static_cast<int32>(client->x().root())).has_value());

  // Scripting knows the windows in mapping order, by their client areas.
  BMessage query(B_GET_PROPERTY);
  // Specifiers are added from the inside out: the frame, then the window it belongs to. Window 1
  // is the second one mapped, although its token is tokens[0].
  query.AddSpecifier("Frame");
  query.AddSpecifier("Window", 1);
  BMessage reply;
  ASSERT_EQ(desktop->DeliverMessage(kBrowser, query, &reply, kReplyTimeout), B_OK);
  BRect frame;
  ASSERT_EQ(reply.FindRect("result", &frame), B_OK);
  EXPECT_EQ(frame, BRect(area->x, area->y, area->x + 319, area->y + 199));
  BMessage past(B_GET_PROPERTY);
  past.AddSpecifier("Title");
  // The windows have the indexes 0 and 1, so 2 is just past the end. The message still reaches the
  // team and the delivery is B_OK; the refusal is in the reply. For an unknown team the delivery
  // itself fails, as the last line shows.
  past.AddSpecifier("Window", 2);
  ASSERT_EQ(desktop->DeliverMessage(kBrowser, past, &reply, kReplyTimeout), B_OK);
  EXPECT_EQ(reply.what, B_MESSAGE_NOT_UNDERSTOOD);
  EXPECT_EQ(desktop->DeliverMessage(4999999, past, &reply, kReplyTimeout), B_BAD_PORT_ID);
}

// The first window has the focus each time while the command names the second, so the key arrives
// there only if the desktop goes by the specifier and not by the active window.
TEST_F(XDesktopTest, BrowserCommandsArriveAsShortcutsOnTheAddressedWindow) {
  const Window first = client->Open(
      {.title = "Start Page", .class_name = "firefox", .pid = kBrowser, .x = 50, .y = 60});
  const Window second = client->Open(
      {.title = "Start Page", .class_name = "firefox", .pid = kBrowser, .x = 600, .y = 400});
  ASSERT_NE(second, None);
  ASSERT_TRUE(client->Focus(first));
  struct Case {
    uint32 what;
    KeySym key;
    bool alt;
  };
  const Case cases[] = {{'NPFW', XK_Right, true},
                        {'NPBK', XK_Left, true},
                        {'NPST', XK_Escape, false},
                        {'NPRL', XK_F5, false},
                        {'NPHM', XK_Home, true}};
  for (const Case& test : cases) {
    // The predicate accepts nothing: the call is there to empty the queue, so that a key from the
    // round before isn't taken for this command's.
    client->Received([](const XEvent&) { return false; });
    BMessage command(test.what);
    command.AddSpecifier("Window", 1);
    BMessage reply;
    ASSERT_EQ(desktop->DeliverMessage(kBrowser, command, &reply, kReplyTimeout), B_OK);
    EXPECT_EQ(reply.what, B_NO_REPLY);
    // The modifier's own press comes first; the command's key is the one that is not Alt.
    auto key = client->Next([&](const XEvent& event) {
      XKeyEvent key = event.xkey;
      return event.type == KeyPress && XLookupKeysym(&key, 0) != XK_Alt_L;
    });
    ASSERT_TRUE(key.has_value()) << test.what;
    EXPECT_EQ(key->xkey.window, second);
    EXPECT_EQ(XLookupKeysym(&key->xkey, 0), test.key);
    // A key event's state tells which modifiers were down at the press. Comparing both ways also
    // catches an Alt still held for Escape or F5.
    EXPECT_EQ((key->xkey.state & Mod1Mask) != 0, test.alt);
    ASSERT_TRUE(client->Focus(first));
  }
  EXPECT_TRUE(client->Received(EventOn(first, KeyPress)).empty());
}

// Both threads use the one desktop. Switching must not change what is listed: the windows of a
// workspace that isn't shown still belong to their applications.
TEST_F(XDesktopTest, AnswersSeveralThreadsAtOnce) {
  ASSERT_NE(client->Open({.title = "notes", .pid = kEditor}), None);
  ASSERT_NE(client->Open({.title = "page", .class_name = "firefox", .pid = kBrowser}), None);
  const std::vector<team_id> expected = {kEditor, kBrowser};
  std::atomic<int> wrong{0};
  {
    std::jthread switcher([&] {
      for (int32 index : {1, 2, 3, 0, 1}) desktop->ActivateWorkspace(index);
    });
    std::jthread lister([&] {
      for (int i = 0; i < 20; ++i) {
        if (desktop->ListApps() != expected) ++wrong;
        if (!desktop->FindApp(platform::desktop::kBrowserSignature)) ++wrong;
      }
    });
  }  // both joined
  EXPECT_EQ(wrong, 0);
  // The switcher's last request, certain to be done because leaving the block joined both threads.
  EXPECT_EQ(desktop->CurrentWorkspace(), 1);
}

// Opening can fail at two points: no connection, or a server without a window manager. The same
// string takes both messages, and comparing it whole shows that the second replaces the first.
TEST(XDesktopOpen, RefusesWithoutAServerOrAWindowManager) {
  std::string error;
  EXPECT_EQ(platform::x11::X11Desktop::Open({":65000", {}, kEventLimit}, error), nullptr);
  EXPECT_EQ(error, "cannot open the X display \":65000\"");

  XSession bare(XSession::Manager::kNone);
  ASSERT_FALSE(bare.display().empty()) << bare.error();
  EXPECT_EQ(platform::x11::X11Desktop::Open({bare.display(), {}, kEventLimit}, error), nullptr);
  EXPECT_EQ(error, "no EWMH window manager runs on X display " + bare.display());
}

}  // namespace
}  // namespace x11_testing
