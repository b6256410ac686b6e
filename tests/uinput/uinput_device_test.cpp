// The virtual pointer on a mocked /dev/uinput: how it is set up, and how it goes.
#include <linux/input-event-codes.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/InputServerDevice.h"
#include "uinput/AddonMessages.h"
#include "uinput/UinputSinkTest.h"

namespace {

using namespace uinput_testing;
using platform::uinput::DescribeVirtualPointer;
using platform::uinput::KeyboardLayout;

// A set, like the codes the mock keeps, so the comparison ignores the order and any repeats in the
// description.
std::set<std::pair<int, int>> CodesOf(const platform::uinput::DeviceDescription& description) {
  return {description.codes.begin(), description.codes.end()};
}

// Reads back what the sink asked of the mocked node. The identity, axes and buttons must match
// exactly. The keys are checked first against what typing needs and last against the description
// the device is built from.
TEST_F(UinputSinkTest, TheDeviceHasItsNameIdsAxesButtonsAndTheLayoutsKeys) {
  OpenSink("us");
  const uinput_mock::UinputState state = mock.State();
  EXPECT_STREQ(state.setup.name, "scrollwick virtual pointer");
  EXPECT_EQ(state.setup.id.bustype, BUS_VIRTUAL);
  EXPECT_EQ(state.setup.id.vendor, 0x5357);
  EXPECT_EQ(state.setup.id.product, 0x0001);
  EXPECT_EQ(state.setup.id.version, 0x0001);
  EXPECT_EQ(state.event_types, (std::set<int>{EV_SYN, EV_KEY, EV_REL}));

  std::set<int> axes, buttons, keys;
  // BTN_MISC is 0x100, so KEY_A (30) counts as a key and BTN_LEFT (0x110) as a button. A key code
  // above the buttons, such as KEY_OK (0x160), would land among the buttons too and fail their
  // exact comparison below.
  for (const auto& [type, code] : state.codes) {
    if (type == EV_REL) axes.insert(code);
    if (type == EV_KEY) (code >= BTN_MISC ? buttons : keys).insert(code);
  }
  EXPECT_EQ(axes, (std::set<int>{REL_X, REL_Y, REL_WHEEL, REL_WHEEL_HI_RES, REL_HWHEEL,
                                 REL_HWHEEL_HI_RES}));
  // Every mouse button, for the ones a grabbed mouse passes through: BTN_LEFT to past BTN_TASK.
  std::set<int> mouse_buttons;
  // BTN_MOUSE is 0x110 and BTN_JOYSTICK 0x120, so the loop collects the sixteen codes 0x110 to
  // 0x11f.
  for (int button = BTN_MOUSE; button < BTN_JOYSTICK; ++button) mouse_buttons.insert(button);
  EXPECT_EQ(buttons, mouse_buttons);

  // Every key the actions and the US layout's printable ASCII need, and no key that locks or
  // that the desktop would take for a system key.
  std::string error;
  platform::uinput::LayoutNames us;
  us.layout = "us";
  const auto layout = KeyboardLayout::Compile(us, error);
  ASSERT_NE(layout, nullptr) << error;
  std::set<int> needed = {KEY_LEFTCTRL, KEY_ENTER, KEY_SPACE, KEY_X, KEY_C, KEY_V, KEY_TAB};
  // From space to the tilde, 0x7e; 0x7f is the DEL control character and has no printable form.
  for (char32_t character = 0x20; character < 0x7f; ++character) {
    const auto stroke = layout->Find(character);
    ASSERT_TRUE(stroke.has_value()) << static_cast<char>(character);
    needed.insert(stroke->key);
    // Only the first modifier_count entries belong to the stroke. 'B' on the US layout, for one,
    // adds KEY_LEFTSHIFT beside KEY_B.
    needed.insert(stroke->modifiers.begin(), stroke->modifiers.begin() + stroke->modifier_count);
  }
  // A subset test, since the device also carries keys that only other layouts use. std::includes
  // needs both ranges sorted, which the sets are.
  EXPECT_TRUE(std::includes(keys.begin(), keys.end(), needed.begin(), needed.end()));
  for (const int unwanted : {KEY_CAPSLOCK, KEY_NUMLOCK, KEY_POWER, KEY_SLEEP, KEY_KP1}) {
    EXPECT_EQ(keys.count(unwanted), 0u) << unwanted;
  }
  // Exact in both directions: a code described but not set on the device fails here, and so does
  // one set but not described.
  EXPECT_EQ(state.codes, CodesOf(DescribeVirtualPointer(*layout)));
}

// The desktop may switch to any layout while the device lives: each stroke of every layout is on
// the device made for the first.
TEST_F(UinputSinkTest, TheDeviceHasTheKeysOfEveryLayout) {
  OpenSink("us");
  std::set<int> declared;
  for (const auto& [type, code] : mock.State().codes) {
    if (type == EV_KEY) declared.insert(code);
  }
  for (const char* name : {"fr", "de", "jp", "ru", "us(dvorak)", "fr(bepo)", "br", "gb"}) {
    const std::string layout = name;
    const size_t open = layout.find('(');
    // In "us(dvorak)" the bracket is at 2 and the size is 10, so the layout is "us" and the
    // variant the 10 - 2 - 2 = 6 characters from 3, "dvorak". Without a bracket open is npos, and
    // substr(0, npos) takes the whole name.
    platform::uinput::LayoutNames names;
    names.layout = layout.substr(0, open);
    if (open != std::string::npos)
      names.variant = layout.substr(open + 1, layout.size() - open - 2);
    std::string error;
    const auto compiled = KeyboardLayout::Compile(names, error);
    ASSERT_NE(compiled, nullptr) << error;
    // Keys() is compared with the device opened for "us", never with one opened for the layout at
    // hand.
    for (const uint16_t key : compiled->Keys()) {
      EXPECT_EQ(declared.count(key), 1u) << name << ": key " << key << " is not on the device";
    }
  }
}

// The order matters to the kernel: uinput takes the UI_SET_ ioctls only before the device is
// created, so a bit set later would be refused.
TEST_F(UinputSinkTest, TheDeviceIsCreatedOnceEveryBitIsSetAndDestroyedLast) {
  OpenSink();
  sink->Deliver(Motion(1, 0));
  // The sink has to go before the calls are read, or the destroy would not be among them.
  sink.reset();
  const std::vector<std::string> calls = mock.State().calls;
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.front(), "UI_GET_VERSION");
  const auto setup = std::find(calls.begin(), calls.end(), "UI_DEV_SETUP");
  ASSERT_NE(setup, calls.end());
  // Starts past the version query, so everything between it and the setup must set a bit.
  for (auto it = calls.begin() + 1; it != setup; ++it)
    EXPECT_TRUE(it->starts_with("UI_SET_")) << *it;
  EXPECT_EQ(*(setup + 1), "UI_DEV_CREATE");
  // One motion is one write, its SYN_REPORT included. The count also shows that closing the sink
  // writes nothing when no button is down.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "write"), 1);
  EXPECT_EQ(calls.back(), "UI_DEV_DESTROY");
}

TEST_F(UinputSinkTest, ButtonsStillDownAreReleasedBeforeTheDeviceGoes) {
  OpenSink();
  sink->Deliver(MouseDown(B_PRIMARY_MOUSE_BUTTON));
  // The message carries the whole mask of buttons down, not just the new one. The sink has to
  // compare it with what it already holds, so only BTN_MIDDLE is pressed here.
  sink->Deliver(MouseDown(B_PRIMARY_MOUSE_BUTTON | B_TERTIARY_MOUSE_BUTTON));
  sink.reset();
  const uinput_mock::UinputState state = mock.State();
  EXPECT_EQ(Frames(state.events),
            (std::vector<FrameText>{{"EV_KEY BTN_LEFT 1"},
                                    {"EV_KEY BTN_MIDDLE 1"},
                                    {"EV_KEY BTN_LEFT 0", "EV_KEY BTN_MIDDLE 0"}}));
  // Keeps the index size() - 2 below from wrapping around on a short list.
  ASSERT_GE(state.calls.size(), 2u);
  EXPECT_EQ(state.calls[state.calls.size() - 2], "write");
  EXPECT_EQ(state.calls.back(), "UI_DEV_DESTROY");
}

TEST_F(UinputSinkTest, NothingIsReleasedWhenNothingIsDown) {
  OpenSink();
  sink->Deliver(MouseDown(B_SECONDARY_MOUSE_BUTTON));
  sink->Deliver(MouseUp(0));
  sink->Deliver(Clipboard(B_COPY));
  sink.reset();
  // Right button down, right button up and the copy shortcut make three; a release at the end
  // would be a fourth. The shortcut lets go of its own Control within its frame.
  EXPECT_EQ(Frames(mock.State().events).size(), 3u);
}

TEST_F(UinputSinkTest, ATextEndingInAnOpenSequenceIsTypedOnceItsSourceIsQuiet) {
  // 0xE9 could open a three-byte UTF-8 character, so the sink holds it until the source has been
  // quiet for a while; 20 ms keeps the test short.
  OpenSink("fr", std::chrono::milliseconds(20));
  sink->Deliver(TextByte('a'));
  sink->Deliver(TextByte(0xE9));  // Latin-1 e acute, the text's last byte
  // Two taps of three events each, press, release and SYN_REPORT, make six. The second is typed
  // after Deliver has returned, hence the wait.
  ASSERT_TRUE(mock.WaitForEvents(6)) << "the open byte was never typed";
  EXPECT_EQ(Written(), (std::vector<FrameText>{{"EV_KEY KEY_Q 1", "EV_KEY KEY_Q 0"},
                                               {"EV_KEY KEY_2 1", "EV_KEY KEY_2 0"}}));
}

TEST_F(UinputSinkTest, AnOpenSequenceIsTypedAtTheEndAtTheLatest) {
  OpenSink("fr");
  sink->Deliver(TextByte(0xE9));
  // No further byte comes to settle the sequence, so closing the sink has to type it before the
  // device is destroyed.
  sink.reset();
  EXPECT_EQ(Written(), (std::vector<FrameText>{{"EV_KEY KEY_2 1", "EV_KEY KEY_2 0"}}));
}

TEST(UinputAccess, WithoutTheNodeNothingIsSetUpAndTheMessageSaysWhatToDo) {
  // Not on the fixture, whose mock has the device: a process has one testbed at a time, and this
  // one must lack the node.
  uinput_mock::MockUinput absent(false);
  platform::uinput::UinputSettings settings;
  settings.layout.layout = "us";
  std::string error;
  EXPECT_EQ(platform::uinput::UinputSink::Open(std::move(settings), error), nullptr);
  for (const std::string& part :
       {std::string("/dev/uinput"), std::string(std::strerror(ENOENT)),
        std::string("modprobe uinput"), std::string("packaging/71-scrollwick-uinput.rules")}) {
    EXPECT_NE(error.find(part), std::string::npos) << part << " not in: " << error;
  }
}

TEST(UinputAccess, WithoutPermissionTheMessageNamesTheRule) {
  // Asks for the message directly, so no node has to refuse access, which a test run as root would
  // not see.
  const std::string message = platform::uinput::NodeAccessMessage("/dev/uinput", EACCES);
  for (const std::string& part :
       {std::string("/dev/uinput"), std::string(std::strerror(EACCES)),
        std::string("packaging/71-scrollwick-uinput.rules"), std::string("/etc/udev/rules.d/")}) {
    EXPECT_NE(message.find(part), std::string::npos) << part << " not in: " << message;
  }
}

}  // namespace
