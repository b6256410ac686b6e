// The X11 desktop where window managers differ, under each of openbox, xfwm4, fluxbox and icewm:
// a browser command for a window of another workspace, and the browser's windows front first.
#include <gtest/gtest.h>

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <memory>
#include <string>
#include <vector>

#include "TestClient.h"
#include "XSession.h"
#include "platform/desktop/Messenger.h"
#include "platform/x11/X11Desktop.h"

namespace x11_testing {
namespace {

using Manager = XSession::Manager;

// bigtime_t counts microseconds, so this is a tenth of a second.
constexpr bigtime_t kReplyTimeout = 100000;

// The parameter picks the window manager that the session runs. SetUp connects the test's own
// client first and then the desktop under test, so both watch the same display: the client plays
// the applications and receives the keys, and the desktop is what delivers commands and lists
// windows.
class XManagerTest : public ::testing::TestWithParam<Manager> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(session.display().empty()) << session.error();
    client = std::make_unique<TestClient>(session.display());
    // Restacked frames are the root's children: their changes wake a wait for a new order.
    XSelectInput(client->display(), client->x().root(),
                 PropertyChangeMask | SubstructureNotifyMask);
    desktop = OpenDesktop(kEventLimit);
    ASSERT_NE(desktop, nullptr);
  }

  // Opens a desktop that waits up to `wait`. Each one opened here reports into the same `details`.
  // Null comes back after a recorded failure, so callers assert on the result.
  std::unique_ptr<platform::x11::X11Desktop> OpenDesktop(std::chrono::milliseconds wait) {
    platform::x11::X11Options options{session.display(), {}, wait};
    options.detail = [this](const std::string& text) { details.push_back(text); };
    std::string error;
    auto opened = platform::x11::X11Desktop::Open(options, error);
    // ASSERT_NE would not compile here, because it returns without a value.
    EXPECT_NE(opened, nullptr) << error;
    return opened;
  }

  Window OpenBrowserWindow(const char* title, int x, bool accepts_focus = true) {
    return client->Open({.title = title,
                         .instance = "Navigator",
                         .class_name = "firefox",
                         .pid = kBrowser,
                         .accepts_focus = accepts_focus,
                         .x = x,
                         .width = 200,
                         .height = 150});
  }

  // Addressed to the browser's first window, as the add-on's back button does.
  void Back(platform::x11::X11Desktop& target) {
    BMessage command('NPBK');
    command.AddSpecifier("Window", 0);
    BMessage reply;
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_EQ(target.DeliverMessage(kBrowser, command, &reply, kReplyTimeout), B_OK);
    EXPECT_EQ(reply.what, B_NO_REPLY);
  }

  std::vector<Window> FrontFirst() {
    std::vector<Window> windows;
    for (const int32 token : desktop->WindowTokens(kBrowser)) {
      // The token is a signed 32-bit number and Window an unsigned long. Going through uint32
      // keeps a set top bit from being extended: -1 becomes 0xFFFFFFFF, not a 64-bit value of all
      // ones.
      windows.push_back(static_cast<Window>(static_cast<uint32>(token)));
    }
    return windows;
  }

  // Declared first and so destroyed last: the client and the desktop are gone before their session
  // is.
  XSession session{GetParam()};
  std::unique_ptr<TestClient> client;
  std::unique_ptr<platform::x11::X11Desktop> desktop;
  std::vector<std::string> details;
};

TEST_P(XManagerTest, ABrowserCommandShowsTheBrowsersWorkspaceAndPressesTheKeyThere) {
  const Window editor = client->Open({.title = "notes", .pid = kEditor});
  const Window browser = OpenBrowserWindow("page", 600);
  ASSERT_NE(editor, None);
  ASSERT_NE(browser, None);
  ASSERT_TRUE(client->MoveToDesktop(browser, 2));
  ASSERT_TRUE(client->Focus(editor));
  ASSERT_EQ(client->ewmh().CurrentDesktop(), 0);
  // Nothing matches; the call is there to clear out what the setup caused, so that the keys seen
  // below come from Back.
  client->Received([](const XEvent&) { return false; });

  Back(*desktop);
  std::vector<Window> pressed_on;
  // The predicate notes the window of each key press it is shown and stops at Left. Alt's press
  // adds one entry and is refused, then Left's adds the second and ends the wait. XLookupKeysym
  // takes a pointer to a non-const event, hence the copy.
  const auto left = client->Next([&](const XEvent& event) {
    if (event.type != KeyPress) return false;
    pressed_on.push_back(event.xkey.window);
    XKeyEvent key = event.xkey;
    return XLookupKeysym(&key, 0) == XK_Left;
  });
  ASSERT_TRUE(left.has_value()) << "details: " << ::testing::PrintToString(details);
  // A key event's state holds the modifiers from just before it, so this shows that Alt went down
  // ahead of Left.
  EXPECT_EQ(left->xkey.state & Mod1Mask, static_cast<unsigned>(Mod1Mask));
  // Alt and Left, both on the browser; the editor, focused before, gets nothing.
  EXPECT_EQ(pressed_on, (std::vector<Window>{browser, browser}));
  EXPECT_TRUE(client->Received(EventOn(editor, KeyPress)).empty());
  // The browser stays where it was; its workspace is the one shown.
  EXPECT_EQ(client->ewmh().DesktopOf(browser), 2u);
  EXPECT_EQ(client->ewmh().CurrentDesktop(), 2);
  // The message is evaluated only on failure, so front() is not called on an empty vector.
  EXPECT_TRUE(details.empty()) << details.front();
}

TEST_P(XManagerTest, NoKeyIsPressedWhenTheWindowNeverGetsTheFocus) {
  const Window editor = client->Open({.title = "notes", .pid = kEditor});
  const Window browser = OpenBrowserWindow("page", 600, false);
  ASSERT_NE(editor, None);
  ASSERT_NE(browser, None);
  ASSERT_TRUE(client->Focus(editor));
  client->Received([](const XEvent&) { return false; });

  // A short limit of its own: the focus is not going to come, and the fixture's desktop would wait
  // for kEventLimit.
  const auto impatient = OpenDesktop(std::chrono::milliseconds(300));
  ASSERT_NE(impatient, nullptr);
  Back(*impatient);
  // Whatever was pressed has reached the server by now.
  EXPECT_TRUE(client->Received([](const XEvent& event) { return event.type == KeyPress; }).empty());
  ASSERT_EQ(details.size(), 1u);
  EXPECT_NE(details[0].find("did not get the input focus within 300 ms; Alt+Left not pressed"),
            std::string::npos)
      << details[0];
}

TEST_P(XManagerTest, ListsTheBrowsersWindowsInTheOrderTheServerStacksThem) {
  const Window first = OpenBrowserWindow("first", 50);
  const Window second = OpenBrowserWindow("second", 400);
  const Window third = OpenBrowserWindow("third", 750);
  ASSERT_NE(first, None);
  ASSERT_NE(second, None);
  ASSERT_NE(third, None);
  // A window of another process, which must not turn up in the browser's list.
  ASSERT_NE(client->Open({.title = "notes", .pid = kEditor, .y = 500}), None);
  struct Step {
    Window raised;
    std::vector<Window> expected;
  };
  // Each activation raises its window above the others.
  const Step steps[] = {{third, {third, second, first}},
                        {first, {first, third, second}},
                        {second, {second, first, third}},
                        {third, {third, second, first}}};
  // Each step starts from the order the one before left, and the windows not raised keep their
  // order among themselves: from third, second, first, raising first gives first, third, second.
  for (const Step& step : steps) {
    ASSERT_TRUE(client->Focus(step.raised));
    // The manager restacks in its own time, so the list is asked for again until it matches.
    EXPECT_TRUE(client->WaitUntil([&] { return FrontFirst() == step.expected; }))
        << step.raised << ": " << ::testing::PrintToString(FrontFirst());
  }
}

INSTANTIATE_TEST_SUITE_P(Managers, XManagerTest,
                         ::testing::Values(Manager::kOpenbox, Manager::kXfwm4, Manager::kFluxbox,
                                           Manager::kIcewm),
                         [](const ::testing::TestParamInfo<Manager>& info) {
                           // The result becomes part of the test's name, where gtest takes
                           // letters, digits and underscores and wants no duplicates.
                           return std::string(NameOf(info.param));
                         });

}  // namespace
}  // namespace x11_testing
