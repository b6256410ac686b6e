// The KDE desktop on a private headless KWin: workspaces, applications, windows, minimising, the
// browser's commands, its script's life, and what it does when KWin goes.
#include <linux/input-event-codes.h>
#include <systemd/sd-bus.h>

#include <nlohmann/json.hpp>

#include "KdeDesktopTest.h"
#include "RecordingSink.h"
#include "platform/EventSink.h"
#include "platform/control/Backends.h"
#include "platform/desktop/Messenger.h"

namespace kde_testing {
namespace {

using platform::kde::kBridgeScriptName;
using Json = nlohmann::json;

// Calls the KDE backend directly, without the add-on, and compares its answers with KWin's own.
// Tests open real windows through the session, act through `desktop`, then read KWin's state with
// `Evaluated`, which parses a script's printed JSON and yields a null value, with a failed
// expectation, when the script gave nothing. Browser commands are followed through a recording
// sink, which notes the window active at each shortcut. The last tests cover the bridge script's
// lifetime, reports from other bus connections, and the loss of KWin.
Json Evaluated(KwinSession& session, const std::string& expression) {
  const std::optional<std::string> text = session.Evaluate(expression);
  EXPECT_TRUE(text.has_value()) << expression;
  return text ? Json::parse(*text, nullptr, false) : Json();
}

// KWin's own view of the windows of one app id, in its order.
std::string WindowsOf(const std::string& app_id, const std::string& what) {
  // Both arguments are pasted into the script as they are, so `app_id` must not contain a single
  // quote. `what` is any expression on `c`, and an assignment there changes the windows instead of
  // only reading them.
  return "workspace.clientList().filter(function (c) { return c.resourceClass == '" + app_id +
         "'; }).map(function (c) { return " + what + "; })";
}

TEST_F(KdeDesktopTest, WorkspacesStepBothWaysInKwinsOrderAndStayInRange) {
  ASSERT_TRUE(session.AddDesktop("two"));
  ASSERT_TRUE(session.AddDesktop("three"));
  ASSERT_TRUE(Eventually([&] { return desktop->CountWorkspaces() == 3; }));
  struct Step {
    int32 asked;
    int32 shown;
  };
  // With three desktops the range is 0 to 2: asking for 3 shows 2 and asking for -1 shows 0. The
  // last step goes from 0 straight to 2, without passing through 1.
  const Step steps[] = {{1, 1}, {2, 2}, {3, 2}, {1, 1}, {0, 0}, {-1, 0}, {2, 2}};
  for (const Step& step : steps) {
    desktop->ActivateWorkspace(step.asked);
    EXPECT_EQ(desktop->CurrentWorkspace(), step.shown) << step.asked;
    // KWin numbers its desktops from 1.
    EXPECT_EQ(Evaluated(session, "workspace.currentDesktop"), step.shown + 1) << step.asked;
  }
}

TEST_F(KdeDesktopTest, AppsAreTheWindowsProcessesWithTheirSignatures) {
  const team_id notes = OpenApp("org.example.notes", "Notes");
  const team_id browser = OpenApp("firefox", "Same", 2);
  EXPECT_EQ(desktop->ListApps(), (std::vector<team_id>{notes, browser}));
  EXPECT_EQ(desktop->FindApp(notes)->signature, SignatureOf("org.example.notes"));
  EXPECT_EQ(desktop->FindApp(platform::desktop::kBrowserSignature)->team, browser);
  // Linux process ids stay below 4194304, so 4999999 can never be a running process.
  EXPECT_FALSE(desktop->FindApp(team_id{4999999}).has_value());
  // KWin activates a new window: the browser's second is the active one, first in its list.
  ASSERT_TRUE(Eventually([&] {
    const auto active = desktop->ActiveApp();
    return active && active->team == browser;
  }));
  const std::vector<int32> tokens = desktop->WindowTokens(browser);
  ASSERT_EQ(tokens.size(), 2u);
  const auto window = desktop->FindWindow(tokens[0]);
  ASSERT_TRUE(window.has_value());
  const Json area = Evaluated(session, "workspace.activeClient.frameGeometry");
  // The expected rectangle is KWin's frame widened by 5 on the left, right and bottom and by 24 at
  // the top, with right and bottom inclusive. A frame at x 100 of width 200 covers 100 to 299 and
  // is reported as 95 to 304.
  const int32 x = area["x"], y = area["y"], width = area["width"], height = area["height"];
  EXPECT_EQ(window->team, browser);
  EXPECT_EQ(window->name, "Same");
  EXPECT_EQ(window->left, x - 5);
  EXPECT_EQ(window->top, y - 24);
  EXPECT_EQ(window->right, x + width - 1 + 5);
  EXPECT_EQ(window->bottom, y + height - 1 + 5);
  EXPECT_FALSE(desktop->FindWindow(0).has_value());

  // The specifier added last is resolved first, so this asks for the title of window 1, the second
  // of the two as indexes start at 0.
  BMessage query(B_GET_PROPERTY);
  query.AddSpecifier("Title");
  query.AddSpecifier("Window", 1);
  BMessage reply;
  ASSERT_EQ(desktop->DeliverMessage(browser, query, &reply, 0), B_OK);
  std::string title;
  ASSERT_EQ(reply.FindString("result", &title), B_OK);
  EXPECT_EQ(title, "Same");
  BMessage past(B_GET_PROPERTY);
  past.AddSpecifier("Title");
  past.AddSpecifier("Window", 2);
  // Index 2 is one past the last window. The application exists, so delivery succeeds and the
  // refusal is in the reply; an unknown team, below, fails the delivery itself.
  ASSERT_EQ(desktop->DeliverMessage(browser, past, &reply, 0), B_OK);
  EXPECT_EQ(reply.what, B_MESSAGE_NOT_UNDERSTOOD);
  EXPECT_EQ(desktop->DeliverMessage(4999999, past, &reply, 0), B_BAD_PORT_ID);
}

TEST_F(KdeDesktopTest, MinimisesEveryWindowOfOneProcessAndShowsItAtOnce) {
  const team_id notes = OpenApp("org.example.notes", "Notes");
  const team_id browser = OpenApp("firefox", "Same", 2);
  ASSERT_EQ(desktop->MinimizeTeam(browser, BRect(), false), B_OK);
  // There is no waiting here on purpose: MinimizeTeam may return only once KWin has the windows
  // minimised.
  EXPECT_EQ(Evaluated(session, WindowsOf("firefox", "c.minimized")), Json::parse("[true, true]"));
  EXPECT_EQ(Evaluated(session, WindowsOf("org.example.notes", "c.minimized")),
            Json::parse("[false]"));
  ASSERT_EQ(desktop->MinimizeTeam(notes, BRect(), false), B_OK);
  EXPECT_EQ(Evaluated(session, WindowsOf("org.example.notes", "c.minimized")),
            Json::parse("[true]"));
  EXPECT_EQ(desktop->MinimizeTeam(4999999, BRect(), false), B_BAD_TEAM_ID);
}

TEST_F(KdeDesktopTest, BrowserCommandsActivateTheAddressedWindowBeforeTheirShortcut) {
  const team_id browser = OpenApp("firefox", "Same", 2);
  OpenApp("org.example.notes", "Notes");
  // The ids are read once, in KWin's order, and serve the whole loop. A command's window index
  // must therefore keep meaning the same window although each command changes which was active
  // last; WindowTokens, by contrast, lists the latest active first.
  const Json ids = Evaluated(session, WindowsOf("firefox", "String(c.internalId)"));
  ASSERT_EQ(ids.size(), 2u);
  RecordingSink sink(session);
  platform::SetEventSink(&sink);
  struct Case {
    uint32 what;
    int32 window;
    std::vector<uint16> keys;
  };
  // The index changes between cases so that a backend that always picked the same window would
  // fail: after 'NPBK' activates window 1, 'NPST' must bring window 0 forward.
  const Case cases[] = {{'NPFW', 0, {KEY_LEFTALT, KEY_RIGHT}},
                        {'NPBK', 1, {KEY_LEFTALT, KEY_LEFT}},
                        {'NPST', 0, {KEY_ESC}},
                        {'NPRL', 1, {KEY_F5}},
                        {'NPHM', 1, {KEY_LEFTALT, KEY_HOME}}};
  for (const Case& test : cases) {
    // The notes have the focus: the command has to activate the browser's window itself.
    Evaluated(session, WindowsOf("org.example.notes", "workspace.activeClient = c"));
    BMessage command(test.what);
    command.AddSpecifier("Window", test.window);
    BMessage reply;
    ASSERT_EQ(desktop->DeliverMessage(browser, command, &reply, 0), B_OK);
    EXPECT_EQ(reply.what, B_NO_REPLY);
    const std::vector<RecordingSink::Press> presses = sink.Presses();
    // This has to be an ASSERT, since calling back() on an empty vector is undefined.
    ASSERT_FALSE(presses.empty()) << test.what;
    EXPECT_EQ(presses.back().keys, test.keys) << test.what;
    EXPECT_EQ(Json::parse(presses.back().active, nullptr, false), ids[test.window]) << test.what;
  }
  EXPECT_EQ(sink.Presses().size(), std::size(cases));
  // Most recently active first: window 1 had the last command.
  const std::vector<int32> tokens = desktop->WindowTokens(browser);
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(desktop->FindWindow(tokens[0])->name, "Same");
  // The sink is a local of this test, so its pointer must be withdrawn before it goes out of
  // scope.
  platform::SetEventSink(nullptr);
  EXPECT_TRUE(Details().empty());
}

TEST_F(KdeDesktopTest, ABrowserWindowElsewhereIsBroughtBackBeforeItsShortcut) {
  ASSERT_TRUE(session.AddDesktop("two"));
  const team_id browser = OpenApp("firefox", "Page");
  OpenApp("org.example.notes", "Notes");
  const Json ids = Evaluated(session, WindowsOf("firefox", "String(c.internalId)"));
  ASSERT_EQ(ids.size(), 1u);
  RecordingSink sink(session);
  platform::SetEventSink(&sink);
  struct Case {
    const char* where;
    std::string put_away;  // run in KWin on the browser's window
  };
  // The second case's window is still on the second desktop, which is not shown.
  const Case cases[] = {{"on the second desktop", "c.desktop = 2"},
                        {"minimised", "c.minimized = true"}};
  for (const Case& test : cases) {
    Evaluated(session, WindowsOf("firefox", test.put_away));
    Evaluated(session, WindowsOf("org.example.notes", "workspace.activeClient = c"));
    // Brings the first desktop back into view before each command. After the first case KWin shows
    // the second one, and without this the second case would not have to switch.
    desktop->ActivateWorkspace(0);
    BMessage command('NPRL');
    command.AddSpecifier("Window", 0);
    BMessage reply;
    ASSERT_EQ(desktop->DeliverMessage(browser, command, &reply, 0), B_OK);
    const std::vector<RecordingSink::Press> presses = sink.Presses();
    ASSERT_FALSE(presses.empty()) << test.where;
    EXPECT_EQ(Json::parse(presses.back().active, nullptr, false), ids[0]) << test.where;
    // The window stays on its own desktop, which KWin shows; it is no longer minimised.
    EXPECT_EQ(Evaluated(session, WindowsOf("firefox", "[c.minimized, c.desktop]")),
              Json::parse("[[false, 2]]"))
        << test.where;
    // Workspace 1 is KWin's desktop 2: the backend counts from 0, KWin from 1.
    EXPECT_EQ(desktop->CurrentWorkspace(), 1) << test.where;
  }
  EXPECT_EQ(sink.Presses().size(), std::size(cases));
  platform::SetEventSink(nullptr);
}

TEST_F(KdeDesktopTest, WithoutASinkABrowserCommandSaysWhyAndPressesNothing) {
  const team_id browser = OpenApp("firefox", "Page");
  platform::SetEventSink(nullptr);
  BMessage command('NPRL');
  command.AddSpecifier("Window", 0);
  BMessage reply;
  // Delivery reports B_OK even though no key could be pressed; the failure shows only in the
  // details, as a single message naming the key.
  ASSERT_EQ(desktop->DeliverMessage(browser, command, &reply, 0), B_OK);
  const std::vector<std::string> said = Details();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("no event sink"), std::string::npos) << said[0];
  EXPECT_NE(said[0].find("F5 not pressed"), std::string::npos) << said[0];
}

TEST_F(KdeDesktopTest, UnloadsItsScriptWhenDestroyedAndReplacesAStaleOne) {
  EXPECT_TRUE(session.ScriptLoaded(kBridgeScriptName));
  desktop.reset();
  // Checked without waiting, so the script has to be unloaded by the time the destructor returns.
  EXPECT_FALSE(session.ScriptLoaded(kBridgeScriptName));
  // A run that ended without its destructor left its script.
  ASSERT_TRUE(session.LoadIdleScript(kBridgeScriptName));
  std::string error;
  desktop = platform::kde::KdeDesktop::Open(Options(), error);
  ASSERT_NE(desktop, nullptr) << error;
  // The idle script holds the bridge's name but reports nothing. Seeing this new window in
  // ListApps shows that Open put a working script in its place.
  const team_id notes = OpenApp("org.example.notes", "Notes");
  EXPECT_EQ(desktop->ListApps(), std::vector<team_id>{notes});
  desktop.reset();
  EXPECT_FALSE(session.ScriptLoaded(kBridgeScriptName));
}

// Calls Report on every other connection of the bus with a window of a made-up process.
std::vector<std::string> ReportAsAStranger(const std::string& address) {
  sd_bus* bus = nullptr;
  // Each step runs only if the one before succeeded. After a failure `names` stays null, the loop
  // is passed over and the result is empty, which the caller's check for at least one denial turns
  // into a test failure.
  int result = sd_bus_new(&bus);
  if (result >= 0) result = sd_bus_set_address(bus, address.c_str());
  if (result >= 0) result = sd_bus_set_bus_client(bus, 1);
  if (result >= 0) result = sd_bus_start(bus);
  // A connection that never answers a call it does not know (some do not) is no stranger's target.
  if (result >= 0) result = sd_bus_set_method_call_timeout(bus, 500000);
  char** names = nullptr;
  if (result >= 0) result = sd_bus_list_names(bus, &names, nullptr);
  const char* self = nullptr;
  sd_bus_get_unique_name(bus, &self);
  // If this were accepted, process 4242 would appear as a second application beside the real one,
  // which the caller's check of ListApps would notice.
  const std::string report =
      R"({"active":"","windows":[{"id":"{x}","pid":4242,"cls":"firefox","name":"f",)"
      R"("caption":"fake","x":0,"y":0,"w":1,"h":1,"minimized":false,"minimizable":true,)"
      R"("dock":false,"focus":0}]})";
  std::vector<std::string> answers;
  for (char** name = names; name != nullptr && *name != nullptr; ++name) {
    // Unique names begin with a colon. Taking only those calls each connection once, however many
    // well-known names it also owns, and the test's own connection is left out.
    if ((*name)[0] == ':' && std::string(*name) != self) {
      sd_bus_error error = SD_BUS_ERROR_NULL;
      const int called =
          sd_bus_call_method(bus, *name, "/org/scrollwick/KWinBridge", "org.scrollwick.KWinBridge",
                             "Report", &error, nullptr, "s", report.c_str());
      answers.push_back(called >= 0 ? "accepted" : (error.name ? error.name : "failed"));
      sd_bus_error_free(&error);
    }
    // sd_bus_list_names hands over both the array and its strings, so each name is freed here,
    // also those not called, and the array after the loop.
    free(*name);
  }
  free(names);
  sd_bus_flush_close_unref(bus);
  return answers;
}

TEST_F(KdeDesktopTest, TakesWindowReportsFromKwinAlone) {
  const team_id notes = OpenApp("org.example.notes", "Notes");
  const std::vector<std::string> answers = ReportAsAStranger(session.bus_address());
  EXPECT_EQ(std::count(answers.begin(), answers.end(), "accepted"), 0);
  // Connections that do not have this object answer with other errors, so one denial is enough: it
  // comes from a connection that knows the call and turned the sender away.
  EXPECT_GE(std::count(answers.begin(), answers.end(), SD_BUS_ERROR_ACCESS_DENIED), 1);
  EXPECT_EQ(desktop->ListApps(), std::vector<team_id>{notes});
}

TEST_F(KdeDesktopTest, WithKwinGoneItIsOneEmptyWorkspace) {
  ASSERT_TRUE(session.AddDesktop("two"));
  const team_id notes = OpenApp("org.example.notes", "Notes");
  // The bus outlives KWin here, so the backend's own connection stays up and it must notice that
  // KWin itself has gone.
  session.Kill();
  ASSERT_TRUE(Eventually([&] { return !Lost().empty(); }));
  EXPECT_EQ(Lost().size(), 1u);
  // There were two desktops before; without KWin the count falls back to one, with workspace 0
  // current.
  EXPECT_EQ(desktop->CountWorkspaces(), 1);
  EXPECT_EQ(desktop->CurrentWorkspace(), 0);
  desktop->ActivateWorkspace(1);
  EXPECT_TRUE(desktop->ListApps().empty());
  EXPECT_FALSE(desktop->ActiveApp().has_value());
  // The id was valid until KWin went. With the application list emptied it is treated like any
  // unknown team.
  EXPECT_EQ(desktop->MinimizeTeam(notes, BRect(), false), B_BAD_TEAM_ID);
  desktop.reset();
  // Destroying the backend after the loss must not report it a second time, although there is no
  // KWin left to unload the script from.
  EXPECT_EQ(Lost().size(), 1u);
}

}  // namespace
}  // namespace kde_testing
