// Buttons that act as mouse buttons: the exact down and up events, click counting on the virtual
// clock, the buttons mask, and SetType's rules for the argument text.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "intelliDriver/IntelliMouseUSBInputDevice.h"
#include "intelliDriver/button_action.h"
#include "platform/Clock.h"
#include "platform/InputPreferences.h"
#include "platform/control/Preferences.h"
#include "support/PlatformTest.h"

namespace {

using ::testing::ElementsAre;

constexpr bigtime_t kClickSpeed = 500000;

class MouseButtonTest : public testing_support::PlatformTest {
 protected:
  void SetUp() override {
    PlatformTest::SetUp();
    platform::SetPreference(platform::Preference::kClickSpeed, kClickSpeed);
    device = std::make_unique<IntelliMouseUSBInputDevice>();
    recorder.Clear();
  }
  void TearDown() override {
    device.reset();
    PlatformTest::TearDown();
  }

  void Assign(std::vector<int> codes) {
    std::lock_guard lock(device->SettingsLock());
    for (size_t index = 0; index < codes.size(); ++index)
      device->ActionAt(index).SetType(codes[index]);
  }

  // The int32 value of a field of the n-th enqueued message.
  int32 Int32Field(size_t message, const char* name) {
    int32 value = -999;
    EXPECT_EQ(recorder.Messages().at(message).FindInt32(name, &value), B_OK) << name;
    return value;
  }

  std::unique_ptr<IntelliMouseUSBInputDevice> device;
};

TEST_F(MouseButtonTest, PressAndReleaseAreExactEvents) {
  Assign({ACTION_PRIMARY_BUTTON});
  const bigtime_t pressed_at = system_time();
  device->do_button(0, kButtonPressed);
  Advance(1234);
  device->do_button(0, kButtonReleased);

  ASSERT_EQ(recorder.Messages().size(), 2u);
  EXPECT_EQ(recorder.Messages()[0].ToString(),
            "'_MDN' when:int64=" + std::to_string(pressed_at) +
                " x:int32=0 y:int32=0 buttons:int32=1 clicks:int32=1");
  EXPECT_EQ(recorder.Messages()[1].ToString(),
            "'_MUP' when:int64=" + std::to_string(pressed_at + 1234) +
                " x:int32=0 y:int32=0 buttons:int32=0");
  EXPECT_FALSE(device->ActionAt(0).IsDown());
}

struct ClickCase {
  const char* name;
  std::vector<bigtime_t> gaps;  // before each press after the first
  std::vector<int32> clicks;
};

class ClickCountTest : public MouseButtonTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickCountTest, CountsPressesWithinTheClickSpeed) {
  Assign({ACTION_PRIMARY_BUTTON});
  const ClickCase& c = GetParam();
  std::vector<int32> clicks;
  for (size_t press = 0; press <= c.gaps.size(); ++press) {
    if (press > 0) Advance(c.gaps[press - 1]);
    recorder.Clear();
    device->do_button(0, kButtonPressed);
    device->do_button(0, kButtonReleased);
    clicks.push_back(Int32Field(0, "clicks"));
  }
  EXPECT_EQ(clicks, c.clicks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClickCountTest,
    ::testing::Values(ClickCase{"single", {}, {1}}, ClickCase{"double", {kClickSpeed - 1}, {1, 2}},
                      ClickCase{"triple", {100000, 100000}, {1, 2, 3}},
                      ClickCase{
                          "exactly_the_click_speed_apart", {kClickSpeed, kClickSpeed}, {1, 1, 1}},
                      ClickCase{"further_apart", {kClickSpeed + 1}, {1, 1}},
                      ClickCase{"double_then_slow", {10, kClickSpeed * 2, 10}, {1, 2, 1, 2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MouseButtonTest, ClickCountIsSharedAcrossButtons) {
  Assign({ACTION_PRIMARY_BUTTON, ACTION_SECONDARY_BUTTON});
  device->do_button(0, kButtonPressed);
  Advance(1000);
  device->do_button(1, kButtonPressed);
  ASSERT_EQ(recorder.Messages().size(), 2u);
  EXPECT_EQ(Int32Field(1, "clicks"), 2);
  EXPECT_EQ(Int32Field(1, "buttons"), 3);
}

TEST_F(MouseButtonTest, TheFirstPressAfterLoadingCountsOneEvenWithoutAClickSpeed) {
  platform::SetPreference(platform::Preference::kClickSpeed, 0);
  device->Control(nullptr, nullptr, B_CLICK_SPEED_CHANGED, nullptr);
  Assign({ACTION_PRIMARY_BUTTON});
  device->do_button(0, kButtonPressed);
  EXPECT_EQ(Int32Field(0, "clicks"), 1);
}

struct MaskCase {
  const char* name;
  std::vector<int> codes;
  std::vector<int> pressed;  // button indexes, pressed in this order
  int32 mask;                // of the last press
};

class ButtonsMaskTest : public MouseButtonTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(ButtonsMaskTest, HeldMouseButtonCodesSetTheirBits) {
  const MaskCase& c = GetParam();
  Assign(c.codes);
  for (int index : c.pressed) device->do_button(index, kButtonPressed);
  // Any button moves the pointer's mask too.
  device->do_move(1, 0);
  const auto messages = recorder.Messages();
  ASSERT_FALSE(messages.empty());
  int32 mask = -1;
  messages.back().FindInt32("buttons", &mask);
  EXPECT_EQ(mask, c.mask);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonsMaskTest,
    ::testing::Values(MaskCase{"nothing_held", {0, 1, 2}, {}, 0},
                      MaskCase{"primary", {0, 1, 2}, {0}, 0x1},
                      MaskCase{"secondary_and_tertiary", {0, 1, 2}, {1, 2}, 0x6},
                      MaskCase{"all_three", {0, 1, 2, 0, 1}, {0, 1, 2, 3, 4}, 0x7},
                      MaskCase{"same_code_twice", {0, 0}, {0, 1}, 0x1},
                      MaskCase{"tertiary_on_button_four", {43, 43, 43, 43, 2}, {4}, 0x4},
                      MaskCase{
                          "other_codes_add_nothing", {4, 13, 15, 43, -1}, {0, 1, 2, 3, 4}, 0x0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MouseButtonTest, ReleasingOneOfTwoButtonsWithTheSameCodeKeepsTheBit) {
  Assign({ACTION_PRIMARY_BUTTON, ACTION_PRIMARY_BUTTON});
  device->do_button(0, kButtonPressed);
  device->do_button(1, kButtonPressed);
  device->do_button(0, kButtonReleased);
  EXPECT_EQ(Int32Field(2, "buttons"), 1);
  device->do_button(1, kButtonReleased);
  EXPECT_EQ(Int32Field(3, "buttons"), 0);
}

TEST_F(MouseButtonTest, CodesWithoutAnActionDoNothingOnPressOrRelease) {
  for (int code : {3, 7, 10, 14, 17, 20, 26, 34, 42, 43, 44, -1, INT32_MIN, INT32_MAX}) {
    Assign({code});
    device->do_button(0, kButtonPressed);
    EXPECT_FALSE(device->ActionAt(0).IsDown()) << code;
    device->do_button(0, kButtonReleased);
  }
  EXPECT_TRUE(recorder.Messages().empty());
  // Nor did they count a click.
  Assign({ACTION_PRIMARY_BUTTON});
  device->do_button(0, kButtonPressed);
  EXPECT_EQ(Int32Field(0, "clicks"), 1);
}

TEST_F(MouseButtonTest, OnlyMouseButtonCodesActOnARelease) {
  Assign({ACTION_COPY, ACTION_KEY_ENTER, ACTION_CUT});
  for (int index = 0; index < 3; ++index) device->do_button(index, kButtonReleased);
  EXPECT_TRUE(recorder.Messages().empty());
}

TEST_F(MouseButtonTest, ANonMouseCodeNeverHoldsTheButton) {
  Assign({ACTION_CUT, ACTION_PRIMARY_BUTTON});
  device->do_button(0, kButtonPressed);
  EXPECT_FALSE(device->ActionAt(0).IsDown());
  device->do_move(1, 1);
  EXPECT_EQ(Int32Field(1, "buttons"), 0);
}

TEST_F(MouseButtonTest, AButtonReassignedWhileHeldStaysHeldButAddsNothing) {
  Assign({ACTION_PRIMARY_BUTTON});
  device->do_button(0, kButtonPressed);
  Assign({ACTION_NEXT_WORKSPACE});
  device->do_button(0, kButtonReleased);
  EXPECT_EQ(recorder.Messages().size(), 1u);  // no B_MOUSE_UP
  EXPECT_TRUE(device->ActionAt(0).IsDown());
  device->do_move(2, 0);
  EXPECT_EQ(Int32Field(1, "buttons"), 0);
}

TEST_F(MouseButtonTest, SetTypeEmptiesTheTextOnlyOnAChangeOfArgumentCode) {
  button_action& action = device->ActionAt(0);
  auto set_text = [&](const char* text) { std::strcpy(action.Argument(), text); };
  std::lock_guard lock(device->SettingsLock());

  action.SetType(ACTION_RUN_COMMAND);
  EXPECT_STREQ(action.Argument(), "");
  set_text("ls");
  action.SetType(ACTION_RUN_COMMAND);
  EXPECT_STREQ(action.Argument(), "ls");
  action.SetType(ACTION_NEXT_WORKSPACE);  // no argument: the text survives
  action.SetType(ACTION_RUN_COMMAND);
  EXPECT_STREQ(action.Argument(), "ls");
  action.SetType(ACTION_TYPE_TEXT);  // another argument code empties it
  EXPECT_STREQ(action.Argument(), "");
  set_text("Hi");
  action.SetType(15);
  action.SetType(ACTION_TYPE_TEXT);
  EXPECT_STREQ(action.Argument(), "Hi");
  action.SetType(-7);  // any value is stored
  EXPECT_EQ(action.GetType(), -7);
}

}  // namespace
