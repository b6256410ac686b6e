// Each kind of message the add-on sends, against the frames the virtual pointer gets for it on
// the mocked /dev/uinput: one frame per message, each ending in SYN_REPORT.
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/InputServerDevice.h"
#include "uinput/AddonMessages.h"
#include "uinput/UinputSinkTest.h"

namespace {

using namespace uinput_testing;

struct Case {
  const char* name;
  const char* layout;
  std::vector<BMessage> messages;
  std::vector<FrameText> frames;
  size_t warnings = 0;
};

FrameText Tap(const char* key) {
  return {fmt::format("EV_KEY {} 1", key), fmt::format("EV_KEY {} 0", key)};
}

FrameText WithControl(const char* key) {
  return {"EV_KEY KEY_LEFTCTRL 1", fmt::format("EV_KEY {} 1", key), fmt::format("EV_KEY {} 0", key),
          "EV_KEY KEY_LEFTCTRL 0"};
}

FrameText Join(std::vector<FrameText> parts) {
  FrameText joined;
  for (const FrameText& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

const FrameText kShiftedB = {"EV_KEY KEY_LEFTSHIFT 1", "EV_KEY KEY_B 1", "EV_KEY KEY_B 0",
                             "EV_KEY KEY_LEFTSHIFT 0"};

std::vector<Case> Cases() {
  constexpr int32 kLeft = B_PRIMARY_MOUSE_BUTTON, kRight = B_SECONDARY_MOUSE_BUTTON,
                  kMiddle = B_TERTIARY_MOUSE_BUTTON;
  return {
      // The add-on's y counts up the screen: 3 is a report's -3, a move up.
      {"motion_right_and_up", "us", {Motion(5, 3)}, {{"EV_REL REL_X 5", "EV_REL REL_Y -3"}}},
      {"motion_left_and_down", "us", {Motion(-7, -4)}, {{"EV_REL REL_X -7", "EV_REL REL_Y 4"}}},
      {"motion_on_one_axis", "us", {Motion(0, -1)}, {{"EV_REL REL_Y 1"}}},
      // The add-on's positive y delta is the wheel rolled toward the user: scroll down.
      {"wheel_toward_the_user",
       "us",
       {Wheel("be:wheel_delta_y", 2)},
       {{"EV_REL REL_WHEEL -1", "EV_REL REL_WHEEL_HI_RES -120"}}},
      {"wheel_away_two_notches",
       "us",
       {Wheel("be:wheel_delta_y", -4)},
       {{"EV_REL REL_WHEEL 2", "EV_REL REL_WHEEL_HI_RES 240"}}},
      {"wheel_horizontal_both_ways",
       "us",
       {Wheel("be:wheel_delta_x", 2), Wheel("be:wheel_delta_x", -2)},
       {{"EV_REL REL_HWHEEL 1", "EV_REL REL_HWHEEL_HI_RES 120"},
        {"EV_REL REL_HWHEEL -1", "EV_REL REL_HWHEEL_HI_RES -120"}}},
      {"each_button_pressed_and_released",
       "us",
       {MouseDown(kLeft), MouseUp(0), MouseDown(kRight), MouseUp(0), MouseDown(kMiddle),
        MouseUp(0)},
       {{"EV_KEY BTN_LEFT 1"},
        {"EV_KEY BTN_LEFT 0"},
        {"EV_KEY BTN_RIGHT 1"},
        {"EV_KEY BTN_RIGHT 0"},
        {"EV_KEY BTN_MIDDLE 1"},
        {"EV_KEY BTN_MIDDLE 0"}}},
      {"buttons_held_together",
       "us",
       {MouseDown(kLeft), MouseDown(kLeft | kRight), MouseUp(kRight), MouseUp(0)},
       {{"EV_KEY BTN_LEFT 1"},
        {"EV_KEY BTN_RIGHT 1"},
        {"EV_KEY BTN_LEFT 0"},
        {"EV_KEY BTN_RIGHT 0"}}},
      {"cut_copy_paste",
       "us",
       {Clipboard(B_CUT), Clipboard(B_COPY), Clipboard(B_PASTE)},
       {WithControl("KEY_X"), WithControl("KEY_C"), WithControl("KEY_V")}},
      // Shortcuts follow the letter: on a Dvorak layout X, C and V are elsewhere.
      {"cut_copy_paste_on_dvorak",
       "us(dvorak)",
       {Clipboard(B_CUT), Clipboard(B_COPY), Clipboard(B_PASTE)},
       {WithControl("KEY_B"), WithControl("KEY_I"), WithControl("KEY_DOT")}},
      {"enter_and_space", "us", {Enter(), Space()}, {Tap("KEY_ENTER"), Tap("KEY_SPACE")}},
      {"typed_ascii",
       "us",
       {TextByte('a'), TextByte('B'), TextByte('!'), TextByte('\n')},
       {Tap("KEY_A"),
        kShiftedB,
        {"EV_KEY KEY_LEFTSHIFT 1", "EV_KEY KEY_1 1", "EV_KEY KEY_1 0", "EV_KEY KEY_LEFTSHIFT 0"},
        Tap("KEY_ENTER")}},
      {"typed_in_the_users_layout",
       "fr",
       {TextByte('a'), TextByte('q')},
       {Tap("KEY_Q"), Tap("KEY_A")}},
      // The first byte writes nothing: the character is whole only with the second.
      {"two_byte_utf8_over_two_messages", "fr", {TextByte(0xC3), TextByte(0xA9)}, {Tap("KEY_2")}},
      {"altgr_character",
       "fr",
       {TextByte(0xE2), TextByte(0x82), TextByte(0xAC)},
       {{"EV_KEY KEY_RIGHTALT 1", "EV_KEY KEY_E 1", "EV_KEY KEY_E 0", "EV_KEY KEY_RIGHTALT 0"}}},
      // 0xE9 opens a three-byte sequence that 'x' cannot continue: é as Latin-1, then x.
      {"latin1_byte", "fr", {TextByte(0xE9), TextByte('x')}, {Join({Tap("KEY_2"), Tap("KEY_X")})}},
      {"a_character_the_layout_lacks",
       "us",
       {TextByte(0xC3), TextByte(0xA9), TextByte('B')},
       {kShiftedB},
       1},
  };
}

class UinputFramesTest : public UinputSinkTest, public testing::WithParamInterface<Case> {};

TEST_P(UinputFramesTest, MessagesBecomeFrames) {
  const Case& c = GetParam();
  const std::string layout = c.layout;
  // "us(dvorak)" names the layout and its variant.
  const size_t open = layout.find('(');
  platform::uinput::UinputSettings settings;
  // Long enough that no preemption splits a character the test sends in two messages.
  settings.delivery.text_pause = std::chrono::seconds(10);
  settings.layout.layout = layout.substr(0, open);
  if (open != std::string::npos) {
    settings.layout.variant = layout.substr(open + 1, layout.size() - open - 2);
  }
  OpenSinkWith(std::move(settings));
  for (const BMessage& message : c.messages) sink->Deliver(message);
  EXPECT_EQ(Written(), c.frames);
  EXPECT_EQ(Warnings().size(), c.warnings);
}

INSTANTIATE_TEST_SUITE_P(Messages, UinputFramesTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
