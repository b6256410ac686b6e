// The wlroots desktop on a private headless sway: the app ids as applications with their windows,
// the browser's commands as shortcuts once the addressed window is activated, minimising bounded,
// and the compositor going away.
#include <fmt/format.h>

#include "WlrootsSwayTest.h"
#include "platform/desktop/BrowserWindows.h"
#include "platform/desktop/Messenger.h"
#include "platform/desktop/WindowClasses.h"

namespace wlroots_testing {
namespace {

using platform::desktop::BrowserShortcutFor;
using platform::desktop::kBrowserSignature;

constexpr bigtime_t kReplyTimeout = 100000;
// Teams are given to app ids in the order the backend first sees them.
constexpr team_id kEditor = 1;
constexpr team_id kBrowser = 2;

std::string TitleOf(platform::wlroots::WlrootsDesktop& desktop, team_id team, int32 index) {
  BMessage query(B_GET_PROPERTY);
  query.AddSpecifier("Title");
  query.AddSpecifier("Window", index);
  BMessage reply;
  if (desktop.DeliverMessage(team, query, &reply, kReplyTimeout) != B_OK) return "(no team)";
  std::string title;
  return reply.FindString("result", &title) == B_OK ? title : "(no title)";
}

TEST_F(WlrootsSwayTest, ListsAppIdsAsAppsWithTheirWindowsAndTheActiveOne) {
  ASSERT_TRUE(OpenWindow(kEditorId, "notes", 1));
  auto desktop = OpenDesktop();
  ASSERT_NE(desktop, nullptr);
  // The window there was at opening is known at once; later ones as sway tells of them.
  EXPECT_EQ(desktop->ListApps(), std::vector<team_id>{kEditor});
  ASSERT_TRUE(OpenWindow(kBrowserId, "Start Page", 1));
  ASSERT_TRUE(OpenWindow(kEditorId, "draft", 2));
  ASSERT_TRUE(Eventually([&] { return desktop->WindowTokens(kEditor).size() == 2; }));

  EXPECT_EQ(desktop->ListApps(), (std::vector<team_id>{kEditor, kBrowser}));
  EXPECT_EQ(desktop->FindApp(kBrowser)->signature, kBrowserSignature);
  EXPECT_EQ(desktop->FindApp(kEditor)->signature,
            platform::desktop::ClassSignature(kEditorId, kEditorId));
  EXPECT_EQ(desktop->FindApp(kBrowserSignature)->team, kBrowser);
  EXPECT_FALSE(desktop->FindApp(99).has_value());
  // sway focuses each new window: the last one is the editor's draft.
  ASSERT_TRUE(Eventually([&] {
    const auto active = desktop->ActiveApp();
    return active && active->team == kEditor;
  }));

  // Windows: most recently activated first; scripting's indexes in the order they appeared.
  std::vector<int32> tokens = desktop->WindowTokens(kEditor);
  const auto draft = desktop->FindWindow(tokens[0]);
  ASSERT_TRUE(draft.has_value());
  EXPECT_EQ(draft->name, "draft");
  EXPECT_EQ(draft->team, kEditor);
  // No geometry in the protocol: the whole 1280x720 output, in the decorator's frame.
  EXPECT_EQ(draft->left, -5);
  EXPECT_EQ(draft->top, -24);
  EXPECT_EQ(draft->right, 1279 + 5);
  EXPECT_EQ(draft->bottom, 719 + 5);
  EXPECT_EQ(desktop->FindWindow(tokens[1])->name, "notes");
  EXPECT_EQ(TitleOf(*desktop, kEditor, 0), "notes");
  EXPECT_EQ(TitleOf(*desktop, kEditor, 1), "draft");
  EXPECT_EQ(TitleOf(*desktop, kBrowser, 0), "Start Page");

  ASSERT_TRUE(sway->Message({"[title=\"^notes$\"] focus"}).has_value());
  ASSERT_TRUE(Eventually([&] { return desktop->WindowTokens(kEditor).front() == tokens[1]; }));

  // An app id keeps its team when its windows go and come back, and is listed after the apps
  // whose windows were there first.
  ASSERT_TRUE(sway->Message({"[app_id=" + std::string(kEditorId) + "] kill"}).has_value());
  ASSERT_TRUE(Eventually([&] { return desktop->ListApps() == std::vector<team_id>{kBrowser}; }));
  EXPECT_FALSE(desktop->FindWindow(tokens[0]).has_value());
  EXPECT_EQ(desktop->MinimizeTeam(kEditor, BRect(), false), B_BAD_TEAM_ID);
  ASSERT_TRUE(OpenWindow(kEditorId, "again", 1));
  ASSERT_TRUE(Eventually([&] { return desktop->ListApps().size() == 2; }));
  EXPECT_EQ(desktop->ListApps(), (std::vector<team_id>{kBrowser, kEditor}));
  EXPECT_EQ(desktop->CountWorkspaces(), 1);
  EXPECT_EQ(desktop->CurrentWorkspace(), 0);
}

TEST_F(WlrootsSwayTest, BrowserCommandActivatesTheAddressedWindowBeforeItsShortcut) {
  // Two browser windows of equal titles, each on a workspace of its own, and the editor on a
  // third with the focus.
  ASSERT_TRUE(OpenWindow(kBrowserId, "Start Page", 1));
  ASSERT_TRUE(sway->Message({"workspace", "2"}).has_value());
  ASSERT_TRUE(OpenWindow(kBrowserId, "Start Page", 2));
  ASSERT_TRUE(sway->Message({"workspace", "3"}).has_value());
  ASSERT_TRUE(OpenWindow(kEditorId, "notes", 1));
  auto desktop = OpenDesktop();
  ASSERT_NE(desktop, nullptr);
  const team_id browser = desktop->FindApp(kBrowserSignature)->team;
  RecordingSink sink(*sway, true);
  platform::SetEventSink(&sink);

  struct Case {
    uint32 what;
    int32 index;
    const char* workspace;
  };
  const Case cases[] = {{'NPBK', 1, "2"}, {'NPFW', 0, "1"}, {'NPRL', 1, "2"}};
  size_t pressed = 0;
  for (const Case& test : cases) {
    ASSERT_TRUE(sway->Message({"workspace", "3"}).has_value());
    ASSERT_TRUE(Eventually([&] { return desktop->ActiveApp()->team != browser; }));
    BMessage command(test.what);
    command.AddSpecifier("Window", test.index);
    BMessage reply;
    ASSERT_EQ(desktop->DeliverMessage(browser, command, &reply, kReplyTimeout), B_OK);
    EXPECT_EQ(reply.what, B_NO_REPLY);
    const std::vector<RecordingSink::Press> presses = sink.Pressed();
    ASSERT_EQ(presses.size(), ++pressed) << test.index;
    EXPECT_EQ(presses.back().keys, BrowserShortcutFor(test.what)->keys);
    // The keys came once sway had shown the addressed window focused.
    EXPECT_EQ(presses.back().focused_workspace, test.workspace) << test.index;
    EXPECT_EQ(desktop->ActiveApp()->team, browser);
  }
  EXPECT_TRUE(Details().empty());

  // A query presses nothing, and neither does a window past the last.
  BMessage past('NPBK');
  past.AddSpecifier("Window", 2);
  BMessage reply;
  EXPECT_EQ(desktop->DeliverMessage(browser, past, &reply, kReplyTimeout), B_OK);
  EXPECT_EQ(TitleOf(*desktop, browser, 1), "Start Page");
  EXPECT_EQ(sink.Pressed().size(), pressed);
  EXPECT_EQ(desktop->DeliverMessage(99, past, &reply, kReplyTimeout), B_BAD_PORT_ID);
}

TEST_F(WlrootsSwayTest, ABrowserCommandWithNoSinkToPressItSaysWhy) {
  ASSERT_TRUE(OpenWindow(kBrowserId, "Start Page", 1));
  ASSERT_TRUE(OpenWindow(kEditorId, "notes", 1));
  auto desktop = OpenDesktop();
  ASSERT_NE(desktop, nullptr);
  const team_id browser = desktop->FindApp(kBrowserSignature)->team;
  RecordingSink refusing(*sway, false);
  struct Case {
    platform::EventSink* sink;
    const char* why;
  };
  const Case cases[] = {
      {nullptr,
       "browser window 0: no event sink is in effect to press keys with; Alt+Left not "
       "pressed"},
      {&refusing,
       "browser window 0: the event sink in effect cannot press keys (--deliver "
       "uinput can); Alt+Left not pressed"}};
  for (const Case& test : cases) {
    platform::SetEventSink(test.sink);
    BMessage command('NPBK');
    command.AddSpecifier("Window", 0);
    BMessage reply;
    ASSERT_EQ(desktop->DeliverMessage(browser, command, &reply, kReplyTimeout), B_OK);
    ASSERT_FALSE(Details().empty());
    EXPECT_EQ(Details().back(), test.why);
  }
  EXPECT_EQ(Details().size(), 2u);
}

TEST_F(WlrootsSwayTest, MinimisingWaitsBoundedForACompositorThatIgnoresIt) {
  ASSERT_TRUE(OpenWindow(kEditorId, "notes", 1));
  ASSERT_TRUE(OpenWindow(kEditorId, "draft", 2));
  auto desktop = OpenDesktop(std::chrono::milliseconds(200));
  ASSERT_NE(desktop, nullptr);
  const std::vector<int32> tokens = desktop->WindowTokens(kEditor);
  ASSERT_EQ(tokens.size(), 2u);
  // sway takes set_minimized and leaves the windows as they are.
  EXPECT_EQ(desktop->MinimizeTeam(kEditor, BRect(), false), B_OK);
  EXPECT_EQ(desktop->MinimizeTeam(99, BRect(), false), B_BAD_TEAM_ID);
  EXPECT_EQ(desktop->ListApps(), std::vector<team_id>{kEditor});
  EXPECT_EQ(desktop->WindowTokens(kEditor).size(), 2u);
  EXPECT_EQ(TitleOf(*desktop, kEditor, 1), "draft");
  EXPECT_TRUE(Lost().empty());
}

TEST_F(WlrootsSwayTest, TheCompositorGoingAwayIsSaidOnceAndLeavesAnEmptyDesktop) {
  ASSERT_TRUE(OpenWindow(kBrowserId, "Start Page", 1));
  auto desktop = OpenDesktop();
  ASSERT_NE(desktop, nullptr);
  const team_id browser = desktop->FindApp(kBrowserSignature)->team;
  sway->Kill();
  ASSERT_TRUE(Eventually([&] { return !Lost().empty(); }));
  EXPECT_EQ(Lost().front().rfind("the Wayland compositor at " + sway->runtime_dir() + "/" +
                                     sway->wayland_display() + " went away",
                                 0),
            0u)
      << Lost().front();

  EXPECT_EQ(desktop->CountWorkspaces(), 1);
  EXPECT_TRUE(desktop->ListApps().empty());
  EXPECT_FALSE(desktop->ActiveApp().has_value());
  EXPECT_EQ(desktop->MinimizeTeam(browser, BRect(), false), B_BAD_TEAM_ID);
  BMessage command('NPBK');
  command.AddSpecifier("Window", 0);
  BMessage reply;
  EXPECT_EQ(desktop->DeliverMessage(browser, command, &reply, kReplyTimeout), B_BAD_PORT_ID);
  desktop->ActivateWorkspace(0);
  EXPECT_EQ(Lost().size(), 1u);
  EXPECT_TRUE(Details().empty());
}

}  // namespace
}  // namespace wlroots_testing
