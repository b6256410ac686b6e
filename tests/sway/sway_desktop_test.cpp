// The sway desktop on a private headless sway: workspaces, applications, minimising to the
// scratchpad and the browser's windows.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "SwayTest.h"
#include "platform/control/Backends.h"
#include "platform/desktop/BrowserWindows.h"
#include "platform/desktop/Messenger.h"
#include "platform/desktop/WindowClasses.h"

namespace sway_testing {
namespace {

using platform::desktop::kBrowserSignature;

// Microseconds, as bigtime_t counts them: each delivery below is given a tenth of a second for its
// reply.
constexpr bigtime_t kReplyTimeout = 100000;

// The number 10 is here for the sorting: compared as text "10" would come before "2", so the
// expected order holds only when numbers are compared as numbers. The named workspace comes after
// all three.
TEST_F(SwayTest, WorkspacesInNumberOrderThenByNameStepBothWaysAndStopAtBothEnds) {
  // Sway lists a workspace only while it holds a window; these open on 1, 2, 10 and "mail".
  for (const char* id : {"one", "two", "ten", "mail"}) {
    ASSERT_TRUE(Open(std::string("foot -a ") + id, id));
  }
  // The indexes below reach 3, so the table means nothing unless exactly these four workspaces
  // exist.
  ASSERT_EQ(desktop->CountWorkspaces(), 4);
  const std::vector<std::string> names = {"1", "2", "10", "mail"};
  struct Case {
    int32 from, step, expected;
  };
  // The last two cases step off the ends. From 0 a step of -1 asks for index -1 and the focus
  // stays on "1"; from 3 a step of 1 asks for index 4 and it stays on "mail", with no wrapping
  // round.
  const Case cases[] = {{0, 1, 1},  {1, 1, 2},  {2, 1, 3}, {3, -1, 2},
                        {1, -1, 0}, {0, -1, 0}, {3, 1, 3}};
  for (const Case& test : cases) {
    // Each case goes to its own start first, so no case depends on where the one before it ended.
    desktop->ActivateWorkspace(test.from);
    // The position is checked by name through sway and by index through the desktop, so an index
    // that drifted from the real focus would show. A wrong start ends the test, since the step
    // after it would prove nothing.
    ASSERT_EQ(FocusedWorkspace(*sway), names[test.from]);
    ASSERT_EQ(desktop->CurrentWorkspace(), test.from);
    desktop->ActivateWorkspace(test.from + test.step);
    EXPECT_EQ(FocusedWorkspace(*sway), names[test.expected]) << test.from << " + " << test.step;
    EXPECT_EQ(desktop->CurrentWorkspace(), test.expected) << test.from << " + " << test.step;
  }
}

TEST_F(SwayTest, ApplicationsAreTheProcessesBehindTheWindowsInTheOrderSeen) {
  ASSERT_TRUE(Open("foot -a editor", "editor"));
  ASSERT_TRUE(Open("foot -a firefox", "firefox"));
  ASSERT_TRUE(Open("foot -a Org.Example.Mail", "Org.Example.Mail"));
  // Each foot started this way is a process of its own, so the three pids differ. They are read
  // before the move below, which changes the tree's order but not the processes.
  const std::vector<View> views = Views(sway->Tree());
  const pid_t editor = ViewsOf(views, "editor").at(0).pid;
  const pid_t browser = ViewsOf(views, "firefox").at(0).pid;
  const pid_t mail = ViewsOf(views, "Org.Example.Mail").at(0).pid;

  // Moving a window to another workspace reorders the tree, not the applications.
  ASSERT_TRUE(Command("[app_id=\"^editor$\"] move workspace 5"));
  // The expected order is the one the windows were opened in, with the editor still first although
  // its window is now on workspace 5.
  EXPECT_EQ(desktop->ListApps(), (std::vector<team_id>{editor, browser, mail}));
  EXPECT_EQ(desktop->FindApp(editor)->signature, "application/x-vnd.x11-editor");
  // The signature carries the app id in lower case: Org.Example.Mail ends up as org.example.mail.
  EXPECT_EQ(desktop->FindApp(mail)->signature, "application/x-vnd.x11-org.example.mail");
  // The browser is looked up by the shared browser signature, not by one made from its app id, so
  // callers need not know which browser is running.
  EXPECT_EQ(desktop->FindApp(kBrowserSignature)->team, browser);
  EXPECT_FALSE(desktop->FindApp(team_id{4999999}).has_value());
  // sway gave the focus to the window opened last.
  EXPECT_EQ(desktop->ActiveApp()->team, mail);
  ASSERT_TRUE(Command("[app_id=\"^editor$\"] focus"));
  EXPECT_EQ(desktop->ActiveApp()->team, editor);

  // The browser list is the user's when given.
  platform::sway::SwayOptions options = Options();
  // The capitals are deliberate: "EDITOR" must match the app id "editor". The list also replaces
  // the built-in one, which is why firefox gets an ordinary signature from this desktop.
  options.browsers = {"EDITOR"};
  std::string error;
  // This is a second connection to the same sway; the fixture's desktop stays open beside it with
  // its own options.
  auto listed = platform::sway::SwayDesktop::Open(options, error);
  ASSERT_NE(listed, nullptr) << error;
  EXPECT_EQ(listed->FindApp(kBrowserSignature)->team, editor);
  EXPECT_EQ(listed->FindApp(browser)->signature, "application/x-vnd.x11-firefox");
}

TEST_F(SwayTest, TellsWhetherTheFocusedWindowIsATerminal) {
  // Both windows run the same program and differ in app id alone, so the answer has to come from
  // the app id and not from the process behind the window.
  ASSERT_TRUE(Open("foot", "foot"));
  EXPECT_TRUE(desktop->FocusedWindowIsTerminal());
  ASSERT_TRUE(Open("foot -a editor", "editor"));
  EXPECT_FALSE(desktop->FocusedWindowIsTerminal());
  platform::sway::SwayOptions options = Options();
  options.terminals = {"editor"};
  std::string error;
  auto more = platform::sway::SwayDesktop::Open(options, error);
  ASSERT_NE(more, nullptr) << error;
  // The focus has not moved since the check above; the added terminal name is what turns the
  // answer round.
  EXPECT_TRUE(more->FocusedWindowIsTerminal());
}

TEST_F(SwayTest, MinimisesTheActiveApplicationAndThenAllToTheScratchpad) {
  ASSERT_TRUE(Open("foot -a notes", "notes"));
  // The server has to run before footclient, which asks it for a window. Both viewer windows then
  // belong to the server's process and so to one team, while notes has a process of its own.
  ASSERT_TRUE(StartFootServer());
  ASSERT_TRUE(Open("footclient -a viewer -T a", "viewer"));
  ASSERT_TRUE(Open("footclient -a viewer -T b", "viewer", 2));
  const std::optional<platform::desktop::RunningApp> active = desktop->ActiveApp();
  ASSERT_TRUE(active.has_value());
  // Confirms that the active team is the one with two windows before it is minimised; with notes
  // active the checks below would test the wrong thing.
  ASSERT_EQ(active->team, ViewsOf(Views(sway->Tree()), "viewer").at(0).pid);

  // One call has to hide both windows of the team and leave the other application where it is.
  ASSERT_EQ(desktop->MinimizeTeam(active->team, BRect(), false), B_OK);
  std::vector<View> views = Views(sway->Tree());
  for (const View& view : ViewsOf(views, "viewer")) EXPECT_EQ(view.workspace, "__i3_scratch");
  EXPECT_EQ(ViewsOf(views, "notes").at(0).workspace, "1");
  // Minimised, they still run.
  EXPECT_EQ(desktop->ListApps().size(), 2u);

  // The viewer is in this list although its windows are already in the scratchpad, so minimising a
  // team a second time must also return B_OK.
  for (const team_id team : desktop->ListApps()) {
    EXPECT_EQ(desktop->MinimizeTeam(team, BRect(), false), B_OK);
  }
  views = Views(sway->Tree());
  // The loop below would pass on an empty list, so the number of windows is settled first.
  ASSERT_EQ(views.size(), 3u);
  for (const View& view : views) EXPECT_EQ(view.workspace, "__i3_scratch") << view.title;
  // A team that owns no window is reported as an error, not as a success with nothing to do.
  EXPECT_EQ(desktop->MinimizeTeam(team_id{4999999}, BRect(), false), B_BAD_TEAM_ID);
}

// Two browser windows of one title (footclient's windows share the foot server's process).
class SwayBrowserTest : public SwayTest {
 protected:
  void SetUp() override {
    SwayTest::SetUp();
    // A skip or a failed assertion in the base SetUp leaves that function but not this one.
    // Without this check the lines below would go on without a working sway.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(StartFootServer());
    ASSERT_TRUE(Open("footclient -a firefox -T 'Start Page'", "firefox"));
    ASSERT_TRUE(Open("footclient -a firefox -T 'Start Page'", "firefox", 2));
    // A window is in the tree before sway has laid it out with its title bar.
    std::vector<View> windows;
    // The lambda refills `windows` on each try, so after the wait it holds the very snapshot that
    // met the condition. The size is tested first because the lines after it index both windows.
    ASSERT_TRUE(WaitFor([&] {
      windows = ViewsOf(Views(sway->Tree()), "firefox");
      return windows.size() == 2 && windows[0].content_y > 0 && windows[1].content_y > 0 &&
             windows[1].content_x > windows[0].content_x + windows[0].content_width;
    }));
    // Tree order puts the left window first. The wait has just made sure that the second one
    // starts beyond the first one's right edge.
    first = windows.at(0);
    second = windows.at(1);
    team = first.pid;
  }

  // Snapshots from the setup: the ids still address the windows after a move, but the content
  // geometry is that of the first layout.
  View first, second;
  team_id team = -1;
};

TEST_F(SwayBrowserTest, ListsTheWindowsMostRecentlyFocusedFirstWithTheirContentFrames) {
  // Opened last, the second has the focus.
  std::vector<int32> tokens = desktop->WindowTokens(team);
  ASSERT_EQ(tokens.size(), 2u);
  std::optional<platform::desktop::ServerWindow> front = desktop->FindWindow(tokens[0]);
  ASSERT_TRUE(front.has_value());
  EXPECT_EQ(front->team, team);
  EXPECT_EQ(front->name, "Start Page");
  // The frame is what sway gives the client, grown by the decorator's border and tab: the
  // second is tiled on the right half of the 1280 by 720 output, within sway's own decoration.
  EXPECT_EQ(front->left, second.content_x - 5);
  // The top grows by 24 where the other three sides grow by 5, because the tab sits on the top
  // edge.
  EXPECT_EQ(front->top, second.content_y - 24);
  // Right and bottom name the last pixel inside, hence the -1. Content from x 642 with a width of
  // 636 ends at pixel 1277, and the frame's right is then 1282.
  EXPECT_EQ(front->right, second.content_x + second.content_width - 1 + 5);
  EXPECT_EQ(front->bottom, second.content_y + second.content_height - 1 + 5);
  EXPECT_GE(second.content_x, 640);
  EXPECT_LE(second.content_x + second.content_width, 1280);
  EXPECT_GT(second.content_y, 0);

  // The windows share app id, title and process, so the container id is what tells them apart.
  ASSERT_TRUE(Command("[con_id=" + std::to_string(first.id) + "] focus"));
  const std::vector<int32> refocused = desktop->WindowTokens(team);
  // The same two tokens come back in swapped order: a token stays with its window when the focus
  // changes.
  EXPECT_EQ(refocused, (std::vector<int32>{tokens[1], tokens[0]}));

  // Scripting knows the windows in the order they were seen, by their content areas.
  BMessage query(B_GET_PROPERTY);
  // Specifiers are added from the inside out, so this asks for the Frame of Window 1. The first
  // window has the focus by now, yet index 1 must still mean the second one.
  query.AddSpecifier("Frame");
  query.AddSpecifier("Window", 1);
  BMessage reply;
  ASSERT_EQ(desktop->DeliverMessage(team, query, &reply, kReplyTimeout), B_OK);
  BRect frame;
  ASSERT_EQ(reply.FindRect("result", &frame), B_OK);
  // Takes the decorator's border and tab off again: 24 at the top and 5 on the other sides lead
  // back to the content area.
  EXPECT_EQ(frame, BRect(front->left + 5, front->top + 24, front->right - 5, front->bottom - 5));
  BMessage past(B_GET_PROPERTY);
  past.AddSpecifier("Title");
  // Two windows have the indexes 0 and 1, so 2 is the first one past the end. The delivery itself
  // succeeds and the refusal is in the reply; for an unknown team the delivery fails.
  past.AddSpecifier("Window", 2);
  ASSERT_EQ(desktop->DeliverMessage(team, past, &reply, kReplyTimeout), B_OK);
  EXPECT_EQ(reply.what, B_MESSAGE_NOT_UNDERSTOOD);
  EXPECT_EQ(desktop->DeliverMessage(4999999, past, &reply, kReplyTimeout), B_BAD_PORT_ID);
  EXPECT_FALSE(desktop->FindWindow(4999999).has_value());
}

TEST_F(SwayBrowserTest, ACommandFocusesTheAddressedWindowOnItsWorkspaceBeforeItsKeys) {
  // Both on workspace 2, while another window has the focus on workspace 1.
  ASSERT_TRUE(Command("[app_id=\"^firefox$\"] move workspace 2"));
  ASSERT_TRUE(Open("foot -a editor", "editor"));
  const int64_t editor = ViewsOf(Views(sway->Tree()), "editor").at(0).id;
  // The sink notes which window has the focus at the moment of each press. That is how the order
  // of focus and keys can be checked afterwards.
  RecordingSink sink(*sway);
  platform::SetEventSink(&sink);
  struct Case {
    uint32 what;
    int32 index;
    const View& addressed;
  };
  // The indexes alternate, so each command addresses the browser window that the previous one did
  // not focus. A command that merely switched to workspace 2 would press its keys in the wrong
  // window from the second case on.
  const Case cases[] = {{'NPFW', 1, second},
                        {'NPBK', 0, first},
                        {'NPST', 1, second},
                        {'NPRL', 0, first},
                        {'NPHM', 1, second}};
  for (const Case& test : cases) {
    // The previous command left the focus on workspace 2; each case has to start from the editor
    // on workspace 1 again.
    ASSERT_TRUE(Command("[con_id=" + std::to_string(editor) + "] focus"));
    ASSERT_EQ(FocusedWorkspace(*sway), "1");
    // Without this the count of one below would include the presses of earlier cases.
    sink.presses.clear();
    BMessage command(test.what);
    command.AddSpecifier("Window", test.index);
    BMessage reply;
    ASSERT_EQ(desktop->DeliverMessage(team, command, &reply, kReplyTimeout), B_OK);
    EXPECT_EQ(reply.what, B_NO_REPLY);
    ASSERT_EQ(sink.presses.size(), 1u) << test.what;
    EXPECT_EQ(sink.presses[0].keys, platform::desktop::BrowserShortcutFor(test.what)->keys);
    // Compares the focus at the time of the press, not after the command, so keys sent before the
    // focus moved would fail here.
    EXPECT_EQ(sink.presses[0].focused, test.addressed.id) << test.what;
    EXPECT_EQ(FocusedWorkspace(*sway), "2");
  }
}

TEST_F(SwayBrowserTest, NoSinkThatPressesKeysSendsNothingAndSaysWhy) {
  std::vector<std::string> told;
  platform::sway::SwayOptions options = Options();
  options.detail = [&](const std::string& why) { told.push_back(why); };
  std::string error;
  auto told_desktop = platform::sway::SwayDesktop::Open(options, error);
  ASSERT_NE(told_desktop, nullptr) << error;
  BMessage command('NPRL');
  command.AddSpecifier("Window", 0);
  BMessage reply;
  // No sink has been set in this test yet. The delivery still returns B_OK, so the `detail`
  // callback is where the missing key press becomes known.
  ASSERT_EQ(told_desktop->DeliverMessage(team, command, &reply, kReplyTimeout), B_OK);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_THAT(told[0], testing::HasSubstr("no event sink"));
  EXPECT_THAT(told[0], testing::HasSubstr("F5 not pressed"));

  // With false the sink records a press but reports that it failed. The single recorded press
  // shows that the desktop did try, unlike the case without a sink.
  RecordingSink refusing(*sway, false);
  platform::SetEventSink(&refusing);
  ASSERT_EQ(told_desktop->DeliverMessage(team, command, &reply, kReplyTimeout), B_OK);
  EXPECT_EQ(refusing.presses.size(), 1u);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_THAT(told[1], testing::HasSubstr("cannot press keys"));
}

TEST_F(SwayTest, ALostSocketLeavesAnEmptyDesktopThatSaysSoOnce) {
  ASSERT_TRUE(Open("foot -a notes", "notes"));
  std::vector<std::string> told;
  platform::sway::SwayOptions options = Options();
  options.lost = [&](const std::string& why) { told.push_back(why); };
  std::string error;
  auto watched = platform::sway::SwayDesktop::Open(options, error);
  ASSERT_NE(watched, nullptr) << error;
  // Taken while sway still runs, so that a team that was real can be asked for after the loss.
  const std::vector<team_id> apps = watched->ListApps();
  ASSERT_EQ(apps.size(), 1u);
  sway->Kill();

  // The first call after the kill is the one that meets the dead socket. It and the calls after it
  // must return plain empty answers: workspace 0 of 1, no applications and no active one.
  watched->ActivateWorkspace(0);
  EXPECT_EQ(watched->CurrentWorkspace(), 0);
  EXPECT_EQ(watched->CountWorkspaces(), 1);
  EXPECT_TRUE(watched->ListApps().empty());
  EXPECT_FALSE(watched->ActiveApp().has_value());
  // Even a team listed a moment ago is unknown now.
  EXPECT_EQ(watched->MinimizeTeam(apps[0], BRect(), false), B_BAD_TEAM_ID);
  EXPECT_FALSE(watched->FocusedWindowIsTerminal());
  // Seven calls were made since the kill, and they add up to one report.
  ASSERT_EQ(told.size(), 1u);
  EXPECT_THAT(told[0], testing::HasSubstr("went away"));
  EXPECT_THAT(told[0], testing::HasSubstr(sway->ipc_socket()));
}

TEST_F(SwayTest, AnswersSeveralThreadsAtOnce) {
  for (const char* id : {"one", "two"}) ASSERT_TRUE(Open(std::string("foot -a ") + id, id));
  ASSERT_TRUE(Open("foot -a firefox", "firefox"));
  // The reference is taken before the threads start. Switching workspaces moves the focus but
  // opens and closes nothing, so each later listing has to equal it.
  const std::vector<team_id> expected = desktop->ListApps();
  ASSERT_EQ(expected.size(), 3u);
  // The lister counts its mismatches here and the sum is checked once, after the threads have
  // ended.
  std::atomic<int> wrong{0};
  {
    // A jthread joins when it is destroyed, so the closing brace of this block waits for both
    // threads before the checks.
    std::jthread switcher([&] {
      for (int32 index : {1, 0, 1, 0, 1}) desktop->ActivateWorkspace(index);
    });
    std::jthread lister([&] {
      for (int i = 0; i < 20; ++i) {
        if (desktop->ListApps() != expected) ++wrong;
        if (!desktop->FindApp(kBrowserSignature)) ++wrong;
        // The last entry is firefox, opened last, with its one window.
        if (desktop->WindowTokens(expected[2]).size() != 1) ++wrong;
      }
    });
  }  // both joined
  EXPECT_EQ(wrong, 0);
  // The switcher's last index is 1, the second workspace.
  EXPECT_EQ(FocusedWorkspace(*sway), "2");
}

// A listening socket at `path` that nobody answers on.
int Listen(const std::string& path) {
  // On success the caller owns the descriptor and closes it.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // string::copy adds no terminator. The structure starts zeroed and its last byte is left alone,
  // so the path stays terminated; a path that is too long would be cut.
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 1) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

TEST(SwayDesktopOpen, RefusesWithoutASocketOrAnotherUsersSocket) {
  std::string error;
  platform::sway::SwayOptions options;
  // With no socket in the options these variables decide, so a session the tests happen to run in
  // must not supply one.
  for (const char* name : {"SWAYSOCK", "I3SOCK"}) ::unsetenv(name);
  EXPECT_EQ(platform::sway::SwayDesktop::Open(options, error), nullptr);
  EXPECT_THAT(error, testing::HasSubstr("neither $SWAYSOCK nor $I3SOCK is set"));

  char scratch[] = "/tmp/scrollwick-sway-open-XXXXXX";
  ASSERT_NE(::mkdtemp(scratch), nullptr);
  // The directory is fresh, so nothing is listening at this path and the error has to name it.
  options.socket = std::string(scratch) + "/gone.sock";
  EXPECT_EQ(platform::sway::SwayDesktop::Open(options, error), nullptr);
  EXPECT_THAT(error, testing::HasSubstr("cannot ask sway on " + options.socket));

  // Someone else's socket is not believed, before anything is asked of it.
  const std::optional<test_support::Account> other = [] {
    std::string ignored;
    // Handing a file to another user takes root, so for other users this part is left out.
    return ::geteuid() == 0 ? test_support::CompositorAccount(ignored) : std::nullopt;
  }();
  if (other) {
    options.socket = std::string(scratch) + "/other.sock";
    // The socket has to be a listening one: a connection to it would succeed, so the refusal must
    // come from its owner and not from a failed connect.
    const int fd = Listen(options.socket);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::chown(options.socket.c_str(), other->uid, other->gid), 0);
    EXPECT_EQ(platform::sway::SwayDesktop::Open(options, error), nullptr);
    EXPECT_THAT(error, testing::HasSubstr("not believed"));
    ::close(fd);
  }
  std::filesystem::remove_all(scratch);
}

}  // namespace
}  // namespace sway_testing
