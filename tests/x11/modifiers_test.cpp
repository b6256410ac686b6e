// The keys held in an X session as the add-on's modifier mask: which X modifier is which of the
// add-on's keys, what keys held and locks set through XTest make modifiers() say, a new modifier
// map followed, and Alt turning the add-on's wheel horizontal.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <memory>
#include <string>
#include <vector>

#include "XSession.h"
#include "platform/InputPreferences.h"
#include "platform/control/Preferences.h"
#include "platform/x11/X11Modifiers.h"
#include "support/AddonTest.h"

namespace x11_testing {
namespace {

using platform::x11::AddonModifiers;
using platform::x11::ModifierRoles;

struct StateCase {
  unsigned x_state;
  uint32 mask;
};

TEST(AddonModifiers, EachXModifierCountsByTheKeyItStandsFor) {
  // Alt on Mod1, Num Lock on Mod2, Scroll Lock on Mod3, Super on Mod4; Mod5 (AltGr) is nothing.
  const ModifierRoles roles{Mod1Mask, Mod4Mask, Mod2Mask, Mod3Mask};
  const std::vector<StateCase> cases = {
      {0, 0},
      {ShiftMask, B_SHIFT_KEY},
      {ControlMask, B_CONTROL_KEY},
      {LockMask, B_CAPS_LOCK},
      {Mod1Mask, B_COMMAND_KEY},
      {Mod2Mask, B_NUM_LOCK},
      {Mod3Mask, B_SCROLL_LOCK},
      {Mod4Mask, B_OPTION_KEY},
      {Mod5Mask, 0},
      {ShiftMask | Mod1Mask | Mod2Mask, B_SHIFT_KEY | B_COMMAND_KEY | B_NUM_LOCK},
  };
  for (const StateCase& c : cases) {
    EXPECT_EQ(AddonModifiers(c.x_state, roles), c.mask) << std::hex << c.x_state;
  }
  // A key that no modifier carries is never held, whatever the state.
  EXPECT_EQ(AddonModifiers(Mod1Mask | Mod3Mask | Mod4Mask, ModifierRoles{}), 0u);
}

// A private X server, this test's own connection for XTest, and the source installed as the
// platform's, as live mode installs it.
class X11ModifiersTest : public testing_support::AddonTest {
 protected:
  void SetUp() override {
    AddonTest::SetUp();
    ASSERT_FALSE(session.display().empty()) << session.error();
    display = XOpenDisplay(session.display().c_str());
    ASSERT_NE(display, nullptr);
    std::string error;
    source = platform::x11::X11Modifiers::Open(session.display(), error);
    ASSERT_NE(source, nullptr) << error;
    platform::SetModifierSource(source.get());
  }
  void TearDown() override {
    AddonTest::TearDown();  // the device first: its readers ask the source
    platform::SetModifierSource(nullptr);
    source.reset();
    if (display != nullptr) XCloseDisplay(display);
  }

  KeyCode Code(KeySym keysym) const { return XKeysymToKeycode(display, keysym); }
  // XTest input is processed as its request is, so once the round trip is back the server's
  // state has it.
  void Key(KeySym keysym, bool press) {
    XTestFakeKeyEvent(display, Code(keysym), press ? True : False, CurrentTime);
    XSync(display, False);
  }
  void Tap(KeySym keysym) {
    Key(keysym, true);
    Key(keysym, false);
  }

  XSession session{XSession::Manager::kNone};
  Display* display = nullptr;
  std::unique_ptr<platform::x11::X11Modifiers> source;
};

TEST_F(X11ModifiersTest, TheServersMapSaysWhichModifierIsWhichKey) {
  const ModifierRoles roles = platform::x11::ReadModifierRoles(display);
  EXPECT_EQ(roles.command, static_cast<unsigned>(Mod1Mask));
  EXPECT_EQ(roles.option, static_cast<unsigned>(Mod4Mask));
  EXPECT_EQ(roles.num_lock, static_cast<unsigned>(Mod2Mask));
}

struct HeldCase {
  KeySym key;
  uint32 mask;
};

TEST_F(X11ModifiersTest, AKeyHeldThroughXTestIsHeldForTheAddOnUntilItsRelease) {
  const std::vector<HeldCase> cases = {{XK_Shift_L, B_SHIFT_KEY},
                                       {XK_Control_R, B_CONTROL_KEY},
                                       {XK_Alt_L, B_COMMAND_KEY},
                                       {XK_Super_L, B_OPTION_KEY},
                                       {XK_a, 0}};
  for (const HeldCase& c : cases) {
    ASSERT_NE(Code(c.key), 0) << XKeysymToString(c.key);
    Key(c.key, true);
    EXPECT_EQ(modifiers(), c.mask) << XKeysymToString(c.key);
    Key(c.key, false);
    EXPECT_EQ(modifiers(), 0u) << XKeysymToString(c.key);
  }
  Key(XK_Shift_L, true);
  Key(XK_Alt_R, true);
  EXPECT_EQ(modifiers(), static_cast<uint32>(B_SHIFT_KEY | B_COMMAND_KEY));
  Key(XK_Alt_R, false);
  Key(XK_Shift_L, false);
}

TEST_F(X11ModifiersTest, ALockCountsWhileItIsOn) {
  Tap(XK_Caps_Lock);
  EXPECT_EQ(modifiers(), static_cast<uint32>(B_CAPS_LOCK));
  Tap(XK_Num_Lock);
  EXPECT_EQ(modifiers(), static_cast<uint32>(B_CAPS_LOCK | B_NUM_LOCK));
  Tap(XK_Caps_Lock);
  Tap(XK_Num_Lock);
  EXPECT_EQ(modifiers(), 0u);
}

TEST_F(X11ModifiersTest, ANewModifierMapIsFollowed) {
  // Super moves from Mod4 to Mod3, as a user's xmodmap could put it.
  XModifierKeymap* map = XGetModifierMapping(display);
  ASSERT_NE(map, nullptr);
  const KeyCode super = Code(XK_Super_L);
  for (int slot = 0; slot < map->max_keypermod; ++slot) {
    KeyCode& code = map->modifiermap[Mod4MapIndex * map->max_keypermod + slot];
    if (code == super) code = 0;
  }
  map = XInsertModifiermapEntry(map, super, Mod3MapIndex);
  ASSERT_EQ(XSetModifierMapping(display, map), MappingSuccess);
  XFreeModifiermap(map);
  XSync(display, False);

  Key(XK_Super_L, true);
  EXPECT_EQ(modifiers(), static_cast<uint32>(B_OPTION_KEY));
  Key(XK_Super_L, false);
}

TEST_F(X11ModifiersTest, AltTurnsTheAddOnsWheelHorizontal) {
  StartDevice();
  PlugMouse("m1");
  Report("m1", {0x00, 0x00, 0x00, 0x01});
  Key(XK_Alt_L, true);
  Report("m1", {0x00, 0x00, 0x00, 0x01});
  Key(XK_Alt_L, false);
  Report("m1", {0x00, 0x00, 0x00, 0xff});
  const std::string when = std::to_string(testing_support::kTestStart);
  EXPECT_EQ(EventLines(),
            (std::vector<std::string>{"event     _MWC when=" + when + " be:wheel_delta_y=-2.0",
                                      "event     _MWC when=" + when + " be:wheel_delta_x=-2.0",
                                      "event     _MWC when=" + when + " be:wheel_delta_y=2.0"}));
}

}  // namespace
}  // namespace x11_testing
