// The add-on's input events through the XTest event sink, observed by a window of the test's own
// on a private Xvfb with openbox.
#include <gtest/gtest.h>

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <linux/input-event-codes.h>

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

#include "TestClient.h"
#include "XSession.h"
#include "intelliDriver/action_codes.h"
#include "platform/InputPreferences.h"
#include "platform/control/Backends.h"
#include "platform/control/Preferences.h"
#include "platform/x11/X11InputSink.h"
#include "support/DesktopTest.h"

namespace x11_testing {
namespace {

// Input takes the whole path here: the base fixture's device and its Assign, Press and Release
// make the add-on's events, the registered sink turns them into XTest input, and the server hands
// that to the focused window, where the client reads it. Tests that call the sink directly skip
// the first part.
class XSinkTest : public testing_support::ButtonDeviceTest {
 protected:
  void SetUp() override {
    ButtonDeviceTest::SetUp();
    ASSERT_FALSE(session.display().empty()) << session.error();
    client = std::make_unique<TestClient>(session.display());
    window = client->Open({.title = "target", .width = 600, .height = 500});
    ASSERT_NE(window, None);
    ASSERT_TRUE(client->Focus(window));
    std::string error;
    sink = platform::x11::X11InputSink::Open({session.display()}, error);
    ASSERT_NE(sink, nullptr) << error;
    // The registration is a bare pointer, while the fixture keeps the ownership. It has to be
    // withdrawn before the sink is destroyed or replaced, as TearDown and the tests that change
    // sinks do.
    platform::SetEventSink(sink.get());
    // Clears out the events of opening and focusing the window, so that a test sees just its own.
    client->Received([](const XEvent&) { return false; });
  }
  void TearDown() override {
    platform::SetEventSink(nullptr);
    ButtonDeviceTest::TearDown();
    sink.reset();
  }

  // Gives the position in root coordinates, so differences between two calls are screen pixels
  // wherever the window lies. The call demands the other results too; they are dropped.
  void Pointer(int* x, int* y) {
    Window root, child;
    int window_x, window_y;
    unsigned mask;
    XQueryPointer(client->display(), window, &root, &child, x, y, &window_x, &window_y, &mask);
  }

  // The window gets exactly these keys pressed, in order, each with Shift where it needs it.
  void ExpectKeysPressed(const std::vector<KeySym>& expected) {
    for (const KeySym keysym : expected) {
      auto press = client->Next(EventOn(window, KeyPress));
      // Shift's own press comes before the letter's.
      if (press && XLookupKeysym(&press->xkey, 0) == XK_Shift_L) {
        press = client->Next(EventOn(window, KeyPress));
      }
      ASSERT_TRUE(press.has_value()) << std::hex << keysym;
      // Index 0 is the key's plain keysym and index 1 its shifted one. For XK_A the press must
      // carry ShiftMask: without it index 0 would give XK_a and the comparison would fail.
      const int level = (press->xkey.state & ShiftMask) != 0 ? 1 : 0;
      EXPECT_EQ(XLookupKeysym(&press->xkey, level), keysym);
    }
  }

  XSession session{XSession::Manager::kOpenbox};
  std::unique_ptr<TestClient> client;
  Window window = None;
  std::unique_ptr<platform::x11::X11InputSink> sink;
};

TEST_F(XSinkTest, MovesThePointerTheWayTheMouseWent) {
  int x0, y0;
  Pointer(&x0, &y0);
  // Right and down, as the mouse reports it; the default speed makes each count four pixels.
  device->do_move(30, 20);
  // The second reading has to wait for the motion to arrive, or it could still find the old
  // position.
  ASSERT_TRUE(client->Next(EventOn(window, MotionNotify)).has_value());
  int x1, y1;
  Pointer(&x1, &y1);
  // 30 counts by 4 is 120 and 20 by 4 is 80. X's y grows downwards, so moving down is a positive
  // difference.
  EXPECT_EQ(x1 - x0, 120);
  EXPECT_EQ(y1 - y0, 80);
}

TEST_F(XSinkTest, PressesEachButtonAndTurnsTheWheel) {
  Assign(0, ACTION_PRIMARY_BUTTON);
  Assign(1, ACTION_SECONDARY_BUTTON);
  Assign(2, ACTION_TERTIARY_BUTTON);
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<std::pair<int, unsigned>> expected;  // event type, button
  };
  // X numbers the middle button 2 and the right one 3, so secondary expects 3 and tertiary 2.
  // Wheel clicks are buttons as well, each a press and a release: 4 and 5 vertical, 6 and 7
  // horizontal.
  const std::vector<Case> cases = {
      {"primary",
       [&] {
         Press(0);
         Release(0);
       },
       {{ButtonPress, 1}, {ButtonRelease, 1}}},
      {"secondary",
       [&] {
         Press(1);
         Release(1);
       },
       {{ButtonPress, 3}, {ButtonRelease, 3}}},
      {"tertiary",
       [&] {
         Press(2);
         Release(2);
       },
       {{ButtonPress, 2}, {ButtonRelease, 2}}},
      {"wheel towards the user",
       [&] { device->do_wheel(-1); },
       {{ButtonPress, 5}, {ButtonRelease, 5}}},
      {"wheel away", [&] { device->do_wheel(1); }, {{ButtonPress, 4}, {ButtonRelease, 4}}},
      {"wheel with Command",
       [&] {
         // With Command held the same wheel steps come out sideways: -1 gives 7 instead of 5, and
         // 1 gives 6 instead of 4. The modifiers are cleared again so that they do not outlast the
         // case.
         platform::SetModifiers(B_COMMAND_KEY);
         device->do_wheel(-1);
         device->do_wheel(1);
         platform::SetModifiers(0);
       },
       {{ButtonPress, 7}, {ButtonRelease, 7}, {ButtonPress, 6}, {ButtonRelease, 6}}},
  };
  for (const Case& test : cases) {
    test.act();
    for (const auto& [type, button] : test.expected) {
      // Takes the next button event whatever its number, so a wrong or extra click fails the
      // comparison below instead of being passed over.
      const auto event = client->Next([&](const XEvent& seen) {
        return (seen.type == ButtonPress || seen.type == ButtonRelease) &&
               seen.xany.window == window;
      });
      ASSERT_TRUE(event.has_value()) << test.what;
      EXPECT_EQ(event->type, type) << test.what;
      EXPECT_EQ(event->xbutton.button, button) << test.what;
    }
  }
}

TEST_F(XSinkTest, TypesUtf8Text) {
  // "A" needs Shift; "é" and "€" have no key in the server's map and come through spare keys.
  Assign(3, ACTION_TYPE_TEXT, "A\xC3\xA9\xE2\x82\xAC");
  Press(3);
  // A character without a keysym in the older sets is 0x01000000 plus its code point, so U+20AC
  // becomes 0x010020AC.
  ExpectKeysPressed({XK_A, XK_eacute, 0x010020AC});
}

TEST_F(XSinkTest, LeavesASpareKeyThatAKeyMapGaveAKeyOfItsOwn) {
  // The first code the map leaves empty, which the sink would use first, is taken after it began.
  Display* display = client->display();
  int low = 0, high = 0, per_code = 0;
  XDisplayKeycodes(display, &low, &high);
  // The map is a flat array with per_code keysyms for each key; the row of a code starts at (code
  // - low) * per_code.
  KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(low), high - low + 1, &per_code);
  ASSERT_NE(map, nullptr);
  int taken = 0;
  // 0 can stand for "none found" because X keycodes start at 8.
  for (int code = low; code <= high && taken == 0; ++code) {
    const KeySym* syms = map + static_cast<ptrdiff_t>(code - low) * per_code;
    if (std::all_of(syms, syms + per_code, [](KeySym sym) { return sym == NoSymbol; })) {
      taken = code;
    }
  }
  XFree(map);
  ASSERT_NE(taken, 0);
  std::vector<KeySym> own(static_cast<size_t>(per_code), NoSymbol);
  own[0] = XK_F20;
  XChangeKeyboardMapping(display, taken, per_code, own.data(), 1);
  // The server must have the new map before the press below makes the sink look for a spare key.
  XSync(display, False);

  Assign(3, ACTION_TYPE_TEXT, "\xC3\xA9");
  Press(3);
  auto press = client->Next(EventOn(window, KeyPress));
  ASSERT_TRUE(press.has_value());
  // The character still arrives, but through a different key than the one just taken.
  EXPECT_NE(press->xkey.keycode, static_cast<unsigned>(taken));
  EXPECT_EQ(XLookupKeysym(&press->xkey, 0), static_cast<KeySym>(XK_eacute));
  platform::SetEventSink(nullptr);
  sink.reset();  // the spares it lent are given back; the taken one keeps its key
  // Read after the sink has gone, so this is the map as it was left behind.
  KeySym* after = XGetKeyboardMapping(display, static_cast<KeyCode>(taken), 1, &per_code);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after[0], static_cast<KeySym>(XK_F20));
  XFree(after);
}

TEST_F(XSinkTest, TypesAnUnfinishedSequenceAsLatin1OnceTheTextIsQuiet) {
  // 0xC3 opens a two-byte UTF-8 sequence whose second byte does not come. Once no more text
  // follows, the byte is typed as the Latin-1 character of that value, which is XK_Atilde.
  Assign(3, ACTION_TYPE_TEXT, "x\xC3");
  Press(3);
  ExpectKeysPressed({XK_x, XK_Atilde});
}

TEST_F(XSinkTest, ClipboardEnterAndSpaceAreTheirKeys) {
  struct Case {
    int32 code;
    unsigned modifiers;
    KeySym key;
  };
  const Case cases[] = {{ACTION_CUT, ControlMask, XK_x},
                        {ACTION_COPY, ControlMask, XK_c},
                        {ACTION_PASTE, ControlMask, XK_v},
                        {ACTION_KEY_ENTER, 0, XK_Return},
                        {ACTION_KEY_SPACE, 0, XK_space}};
  for (const Case& test : cases) {
    Assign(4, test.code);
    Press(4);
    // The one button serves all the cases, so it must be up again before the next assignment is
    // pressed.
    Release(4);
    // Passes over Control's own press, which comes ahead of the letter's.
    const auto press = client->Next([&](const XEvent& event) {
      XKeyEvent key = event.xkey;
      return event.type == KeyPress && event.xany.window == window &&
             XLookupKeysym(&key, 0) != XK_Control_L;
    });
    ASSERT_TRUE(press.has_value()) << test.code;
    XKeyEvent key = press->xkey;
    EXPECT_EQ(XLookupKeysym(&key, 0), test.key) << test.code;
    // Masked to Control alone: 0 for Enter and Space means that Control was not held.
    EXPECT_EQ(key.state & ControlMask, test.modifiers) << test.code;
  }
}

TEST_F(XSinkTest, PressesADesktopsShortcutAndNothingItCannotName) {
  // These are Linux input codes, not X keycodes; the sink has to find the matching X keys itself.
  const uint16 alt_left[] = {KEY_LEFTALT, KEY_LEFT};
  ASSERT_TRUE(sink->PressShortcut(alt_left));
  const auto press = client->Next([&](const XEvent& event) {
    XKeyEvent key = event.xkey;
    return event.type == KeyPress && event.xany.window == window &&
           XLookupKeysym(&key, 0) != XK_Alt_L;
  });
  ASSERT_TRUE(press.has_value());
  XKeyEvent key = press->xkey;
  EXPECT_EQ(XLookupKeysym(&key, 0), XK_Left);
  EXPECT_NE(key.state & Mod1Mask, 0u);
  // A key with no keysym here presses nothing, not even the modifier before it.
  const uint16 alt_a[] = {KEY_LEFTALT, KEY_A};
  EXPECT_FALSE(sink->PressShortcut(alt_a));
  EXPECT_TRUE(client->Received(EventOn(window, KeyPress)).empty());
}

TEST_F(XSinkTest, ClipboardKeysTakeShiftInATerminal) {
  std::string error;
  // The assignment below destroys the old sink, so it is unregistered first.
  platform::SetEventSink(nullptr);
  sink = platform::x11::X11InputSink::Open({session.display(), {"MyTerm"}}, error);
  ASSERT_NE(sink, nullptr) << error;
  platform::SetEventSink(sink.get());
  struct Case {
    const char* instance;
    const char* class_name;
    unsigned modifiers;
  };
  // The first two are not among the options given to Open, so the sink must know them itself.
  // MyTerm is recognised through the option, and gedit shows that an ordinary window gets plain
  // Control+C.
  const Case cases[] = {{"xterm", "XTerm", ControlMask | ShiftMask},
                        {"konsole", "konsole", ControlMask | ShiftMask},
                        {"myterm", "MyTerm", ControlMask | ShiftMask},  // given by the user
                        {"gedit", "Gedit", ControlMask}};
  Assign(4, ACTION_COPY);
  int x = 0;
  for (const Case& test : cases) {
    const Window focused = client->Open({.title = test.class_name,
                                         .instance = test.instance,
                                         .class_name = test.class_name,
                                         .x = x += 150});
    ASSERT_NE(focused, None);
    ASSERT_TRUE(client->Focus(focused));
    client->Received([](const XEvent&) { return false; });
    Press(4);
    Release(4);
    // Index 0 ignores Shift, so the same test finds the C key with and without it.
    const auto press = client->Next([&](const XEvent& event) {
      XKeyEvent key = event.xkey;
      return event.type == KeyPress && XLookupKeysym(&key, 0) == XK_c;
    });
    ASSERT_TRUE(press.has_value()) << test.class_name;
    EXPECT_EQ(press->xkey.window, focused) << test.class_name;
    EXPECT_EQ(press->xkey.state & (ControlMask | ShiftMask), test.modifiers) << test.class_name;
  }
}

TEST_F(XSinkTest, ALostServerDropsTheEventsAndSaysSoOnce) {
  std::vector<std::string> told;
  std::string error;
  // This sink is not registered: the messages go to it directly through Deliver.
  auto watched = platform::x11::X11InputSink::Open(
      {session.display(), {}, [&](const std::string& why) { told.push_back(why); }}, error);
  ASSERT_NE(watched, nullptr) << error;
  session.KillServer();
  BMessage copy(B_COPY);
  BMessage text(B_KEY_DOWN);
  text.AddInt8("byte", static_cast<int8>(0xC3));  // left open for the quiet-text thread
  for (const BMessage* message : {&copy, &text, &copy}) watched->Deliver(*message);
  // Also needed before `told` is read: it has no lock, and after this no thread of the sink can
  // add to it.
  watched.reset();  // ends its thread and what is left of the connection
  // Three messages were delivered after the loss, and one line is expected in all.
  EXPECT_EQ(told, std::vector<std::string>{"the X server of display " + session.display() +
                                           " went away"});
}

TEST_F(XSinkTest, TakesMessagesFromSeveralThreadsAtOnce) {
  int x0, y0;
  Pointer(&x0, &y0);
  constexpr int kMoves = 50;
  {
    std::vector<std::jthread> readers;
    for (int i = 0; i < 2; ++i) {
      readers.emplace_back([&] {
        BMessage step(B_MOUSE_MOVED);
        step.AddInt32("x", 1);
        step.AddInt32("y", -1);
        for (int move = 0; move < kMoves; ++move) sink->Deliver(step);
      });
    }
  }  // both joined
  int x1, y1;
  Pointer(&x1, &y1);
  // Two threads of 50 steps make 100 pixels each way; a step lost between them would leave less.
  // The message's y counts upwards, so -1 moves the pointer down and the difference is positive.
  // No speed is applied to these steps.
  EXPECT_EQ(x1 - x0, 2 * kMoves);
  EXPECT_EQ(y1 - y0, 2 * kMoves);
}

// A grabbed mouse's forward button and tilt wheel, from a reader that then ends with the button
// still held: X's button 10 goes down, the tilt clicks 6, and 10 comes up as the reader ends.
TEST_F(XSinkTest, PassesAGrabbedMousesButtonsAndTiltAndLetsGoAsItsReaderEnds) {
  std::thread([&] {
    const platform::InputEvent forward[] = {{EV_KEY, BTN_FORWARD, 1}};
    // Both events describe one notch, as 120 high-resolution units make one REL_HWHEEL step. A
    // single click of button 6 is expected, so the notch must not be counted twice.
    const platform::InputEvent tilt[] = {{EV_REL, REL_HWHEEL, -1},
                                         {EV_REL, REL_HWHEEL_HI_RES, -120}};
    sink->PassThrough(forward);
    sink->PassThrough(tilt);
    // Called from the thread that passed the events, with the forward button still down; its
    // release comes from here, as no event with value 0 was passed.
    sink->SourceEnded();
  }).join();
  const std::pair<int, unsigned> expected[] = {
      {ButtonPress, 10}, {ButtonPress, 6}, {ButtonRelease, 6}, {ButtonRelease, 10}};
  for (const auto& [type, button] : expected) {
    const auto event = client->Next([&](const XEvent& seen) {
      return (seen.type == ButtonPress || seen.type == ButtonRelease) && seen.xany.window == window;
    });
    ASSERT_TRUE(event.has_value()) << button;
    EXPECT_EQ(event->type, type) << button;
    EXPECT_EQ(event->xbutton.button, button);
  }
}

TEST(XSinkOpen, RefusesWithoutAServer) {
  std::string error;
  // Failure is a null result with the reason in `error`, which quotes the display name as it was
  // given.
  EXPECT_EQ(platform::x11::X11InputSink::Open({":65000"}, error), nullptr);
  EXPECT_EQ(error, "cannot open the X display \":65000\"");
}

}  // namespace
}  // namespace x11_testing
