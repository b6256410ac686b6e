// The browser windows every desktop backend shares: the frame around a window's content, which
// scripting message commands a window, and the shortcut of each browser command.
#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include "platform/desktop/BrowserWindows.h"
#include "platform/desktop/Messenger.h"

namespace {

using namespace platform;
using namespace platform::desktop;

// Edges are inclusive, so content 640 wide at 100 ends at 100 + 639 = 739. The frame then adds 5
// on the left, right and bottom, and 24 on top, where the title tab sits: 200 - 24 = 176.
TEST(BrowserWindows, TheFrameIsTheContentGrownByTheBorderAndTheTitleTab) {
  const ServerWindow window = WindowRecord(7, 42, "Page", {100, 200, 640, 480});
  EXPECT_EQ(window.left, 95);
  EXPECT_EQ(window.top, 176);
  EXPECT_EQ(window.right, 100 + 639 + 5);
  EXPECT_EQ(window.bottom, 200 + 479 + 5);
  const BRect content = ContentRect({100, 200, 640, 480});
  EXPECT_EQ(content.right, 739.0f);
  EXPECT_EQ(content.bottom, 679.0f);
}

// With two windows, index 1 is the last that exists and index 2 is just past the end. Reading a
// property names an existing window but must not count as commanding it.
TEST(BrowserWindows, OnlyACommandToAWindowThatExistsCommandsIt) {
  const std::vector<ScriptedWindow> windows = {{"one", {0, 0, 10, 10}}, {"two", {5, 5, 10, 10}}};
  struct Case {
    uint32 what;
    const char* property;
    int32 index;
    std::optional<size_t> commanded;
  };
  for (const Case& c : std::vector<Case>{{'NPBK', "Window", 1, 1},
                                         {'NPBK', "Window", 2, std::nullopt},
                                         {B_GET_PROPERTY, "Window", 0, std::nullopt}}) {
    BMessage message(c.what);
    if (c.what == B_GET_PROPERTY) message.AddSpecifier("Title");
    // Specifiers stack up, the last one added being resolved first, so this reads as the title of
    // the window at that index.
    message.AddSpecifier(c.property, c.index);
    BMessage reply;
    EXPECT_EQ(AnswerWindows(message, windows, &reply), c.commanded) << c.index;
  }
  BMessage title(B_GET_PROPERTY);
  title.AddSpecifier("Title");
  title.AddSpecifier("Window", 1);
  BMessage reply;
  AnswerWindows(title, windows, &reply);
  std::string result;
  ASSERT_EQ(reply.FindString("result", &result), B_OK);
  EXPECT_EQ(result, "two");
}

// The results are dereferenced unchecked, so a browser command without a shortcut would crash here
// rather than fail an expectation. A code that is no browser command gives a null pointer.
TEST(BrowserWindows, EachBrowserCommandHasItsShortcut) {
  EXPECT_EQ(BrowserShortcutFor('NPBK')->keys, (std::vector<uint16>{KEY_LEFTALT, KEY_LEFT}));
  EXPECT_EQ(BrowserShortcutFor('NPFW')->keys, (std::vector<uint16>{KEY_LEFTALT, KEY_RIGHT}));
  EXPECT_EQ(BrowserShortcutFor('NPST')->keys, (std::vector<uint16>{KEY_ESC}));
  EXPECT_EQ(BrowserShortcutFor('NPRL')->keys, (std::vector<uint16>{KEY_F5}));
  EXPECT_EQ(BrowserShortcutFor('NPHM')->keys, (std::vector<uint16>{KEY_LEFTALT, KEY_HOME}));
  EXPECT_EQ(BrowserShortcutFor(B_GET_PROPERTY), nullptr);
}

}  // namespace
