// Following the desktop's layout: which source the host takes, in its order, and a layout switch
// seen by the next text, through the delivery's frames, whatever thread types.
#include <linux/input-event-codes.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "FakeSway.h"
#include "SwitchableLayout.h"
#include "host_test_support.h"
#include "layout_sources.h"
#include "platform/InputServerDevice.h"
#include "platform/uinput/FrameDelivery.h"
#include "platform/uinput/LayoutFollower.h"
#include "uinput/AddonMessages.h"
#include "uinput/FrameText.h"

namespace {

using layout_testing::SwitchableLayout;
using platform::uinput::FrameDelivery;
using platform::uinput::KeyboardLayout;
using platform::uinput::LayoutFollower;
using platform::uinput::LayoutSource;
using testing::ElementsAre;
using testing::HasSubstr;
using uinput_testing::FrameText;

FrameText Tap(const std::string& key) {
  return {"EV_KEY " + key + " 1", "EV_KEY " + key + " 0"};
}

FrameText WithControl(const std::string& key) {
  return {"EV_KEY KEY_LEFTCTRL 1", "EV_KEY " + key + " 1", "EV_KEY " + key + " 0",
          "EV_KEY KEY_LEFTCTRL 0"};
}

// The chain of sources the host builds, each place given by the test.
struct PlacesCase {
  const char* name;
  bool sway;               // a sway answering French
  const char* desktop;     // $XDG_CURRENT_DESKTOP
  bool kde_file;           // a kxkbrc with German
  bool console_file;       // an /etc/default/keyboard with Russian
  const char* xkb_layout;  // XKB_DEFAULT_LAYOUT, or null
  const char* typing_in;   // the layout's description
  const char* origin;      // in the detail
};

class HostLayoutOrderTest : public testing::TestWithParam<PlacesCase> {
 protected:
  void TearDown() override { unsetenv("XKB_DEFAULT_LAYOUT"); }
};

TEST_P(HostLayoutOrderTest, TheFirstPlaceThatNamesALayoutIsFollowed) {
  const PlacesCase& c = GetParam();
#ifndef SCROLLWICK_HAVE_SWAY_LAYOUT
  if (c.sway) GTEST_SKIP() << "built without sway's layout";
#endif
  host_testing::TempDir dir;
  layout_testing::FakeSway sway;
  sway.SetInputs("[" + layout_testing::SwayKeyboard("1:1:kb", "kb", {"French"}, 0) + "]");
  LayoutPlaces places;
  places.current_desktop = c.desktop;
  if (c.sway) places.sway_socket = sway.Path();
  places.kde_settings = (dir / "kxkbrc").string();
  if (c.kde_file)
    host_testing::WriteFile(places.kde_settings, "[Layout]\nLayoutList=de\nUse=true\n");
  places.console_settings = (dir / "keyboard").string();
  if (c.console_file) host_testing::WriteFile(places.console_settings, "XKBLAYOUT=\"ru\"\n");
  if (c.xkb_layout != nullptr) setenv("XKB_DEFAULT_LAYOUT", c.xkb_layout, 1);

  std::vector<std::string> details;
  std::unique_ptr<KeyboardLayout> first;
  std::string error;
  const auto follower = LayoutFollower::Start(
      DesktopLayoutSources(places), [&](const std::string& text) { details.push_back(text); },
      first, error);
  ASSERT_NE(follower, nullptr) << error;
  EXPECT_EQ(first->Description(), c.typing_in);
  ASSERT_FALSE(details.empty());
  EXPECT_THAT(details.back(), HasSubstr(std::string("keyboard layout: typing in ") + c.typing_in +
                                        ", from " + c.origin));
}

INSTANTIATE_TEST_SUITE_P(
    Places, HostLayoutOrderTest,
    testing::Values(PlacesCase{"sway_first", true, "KDE", true, true, nullptr, "evdev/pc105/fr",
                               "sway's keyboard 1:1:kb"},
                    PlacesCase{"kde_on_kde", false, "KDE", true, true, nullptr, "evdev/pc105/de",
                               "KDE's keyboard settings"},
                    PlacesCase{"kde_file_elsewhere_unread", false, "XFCE", true, true, nullptr,
                               "evdev/pc105/ru", "the console's setting"},
                    PlacesCase{"console", false, "", false, true, nullptr, "evdev/pc105/ru",
                               "the console's setting"},
                    PlacesCase{"us_last", false, "", false, false, nullptr, "evdev/pc105/us",
                               "the default"},
                    PlacesCase{"variables_over_everything", true, "KDE", true, true, "it",
                               "evdev/pc105/it", "the environment: XKB_DEFAULT_LAYOUT"}),
    [](const testing::TestParamInfo<PlacesCase>& info) { return std::string(info.param.name); });

// A delivery typing in the layout a switchable source gives, asked at every key message.
class FollowedDeliveryTest : public testing::Test {
 protected:
  void Start(const std::string& layout, const std::string& variant = "") {
    state->Switch(layout, variant);
    std::vector<std::unique_ptr<LayoutSource>> sources;
    sources.push_back(std::make_unique<SwitchableLayout>(state));
    std::unique_ptr<KeyboardLayout> first;
    std::string error;
    follower = LayoutFollower::Start(
        std::move(sources), [this](const std::string& text) { details.push_back(text); }, first,
        error);
    ASSERT_NE(follower, nullptr) << error;
    platform::uinput::DeliverySettings settings;
    settings.text_pause = std::chrono::seconds(10);
    settings.layout_pause = std::chrono::milliseconds(0);
    settings.layout_update = [this] { return follower->Update(); };
    settings.warn = [this](const std::string& warning) { warnings.push_back(warning); };
    delivery = std::make_unique<FrameDelivery>(std::move(first), recorder, std::move(settings));
  }

  void Type(const std::string& text) {
    for (const char byte : text)
      delivery->Deliver(uinput_testing::TextByte(static_cast<uint8>(byte)));
  }

  std::shared_ptr<SwitchableLayout::State> state = std::make_shared<SwitchableLayout::State>();
  uinput_testing::FrameRecorder recorder;
  std::unique_ptr<LayoutFollower> follower;
  std::unique_ptr<FrameDelivery> delivery;
  std::vector<std::string> details;
  std::vector<std::string> warnings;
};

TEST_F(FollowedDeliveryTest, ASwitchIsTypedInFromTheNextText) {
  Start("us");
  Type("aq");
  delivery->Deliver(uinput_testing::Clipboard(B_COPY));
  state->Switch("fr");
  Type("aq");
  state->Switch("us", "dvorak");
  Type("aq");
  delivery->Deliver(uinput_testing::Clipboard(B_COPY));
  delivery->Finish();
  EXPECT_EQ(
      recorder.Frames(),
      (std::vector<FrameText>{Tap("KEY_A"), Tap("KEY_Q"), WithControl("KEY_C"), Tap("KEY_Q"),
                              Tap("KEY_A"), Tap("KEY_A"), Tap("KEY_X"), WithControl("KEY_I")}));
  EXPECT_THAT(details,
              ElementsAre("keyboard layout: typing in evdev/pc105/us, from the test",
                          "keyboard layout: now typing in evdev/pc105/fr, from the test",
                          "keyboard layout: now typing in evdev/pc105/us(dvorak), from the test"));
}

TEST_F(FollowedDeliveryTest, WhatTheSourceCannotSayLeavesTheLayoutAndIsSaidOnce) {
  Start("fr");
  state->Fail("the desktop went away");
  Type("a");
  Type("a");
  state->Switch("no-such-layout");
  Type("a");
  Type("a");
  delivery->Finish();
  EXPECT_EQ(recorder.Frames(), std::vector<FrameText>(4, Tap("KEY_Q")));
  ASSERT_EQ(details.size(), 3u);
  EXPECT_EQ(details[1], "keyboard layout: the desktop went away; still typing in evdev/pc105/fr");
  EXPECT_THAT(details[2], HasSubstr("no-such-layout"));
  EXPECT_THAT(details[2], HasSubstr("still typing in evdev/pc105/fr"));
}

TEST_F(FollowedDeliveryTest, ACharacterTheLayoutLacksIsWarnedOnceAcrossSwitches) {
  Start("us");
  Type("\xC3\xA9");  // é: no key on a US keyboard
  state->Switch("fr");
  Type("\xC3\xA9");  // on the French 2
  state->Switch("us");
  Type("\xC3\xA9");
  delivery->Finish();
  EXPECT_EQ(recorder.Frames(), (std::vector<FrameText>{Tap("KEY_2")}));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_THAT(warnings[0], HasSubstr("U+00E9"));
}

// Readers type while the layout changes under them: each character comes out whole in one layout
// or the other, never in a table half replaced.
TEST_F(FollowedDeliveryTest, ThreadsTypingWhileTheLayoutSwitchesGetOneLayoutOrTheOther) {
  Start("us");
  constexpr int kTypists = 3, kCharacters = 200, kSwitches = 20;
  std::vector<std::thread> threads;
  for (int t = 0; t < kTypists; ++t) {
    threads.emplace_back([this] {
      for (int i = 0; i < kCharacters; ++i) Type("a");
    });
  }
  threads.emplace_back([this] {
    for (int i = 0; i < kSwitches; ++i) state->Switch(i % 2 == 0 ? "fr" : "us");
  });
  for (std::thread& thread : threads) thread.join();
  delivery->Finish();
  const std::vector<FrameText> frames = recorder.Frames();
  ASSERT_EQ(frames.size(), size_t{kTypists * kCharacters});
  for (const FrameText& frame : frames) {
    EXPECT_TRUE(frame == Tap("KEY_A") || frame == Tap("KEY_Q")) << testing::PrintToString(frame);
  }
}

TEST(FollowedDeliveryPause, KeyMessagesCloseTogetherAreOneTextAskedAboutOnce) {
  auto state = std::make_shared<SwitchableLayout::State>();
  state->Switch("us");
  std::vector<std::unique_ptr<LayoutSource>> sources;
  sources.push_back(std::make_unique<SwitchableLayout>(state));
  std::unique_ptr<KeyboardLayout> first;
  std::string error;
  const auto follower = LayoutFollower::Start(std::move(sources), nullptr, first, error);
  ASSERT_NE(follower, nullptr) << error;
  uinput_testing::FrameRecorder recorder;
  platform::uinput::DeliverySettings settings;
  settings.layout_pause = std::chrono::hours(1);
  settings.layout_update = [&] { return follower->Update(); };
  FrameDelivery delivery(std::move(first), recorder, std::move(settings));
  const int asked_at_start = state->Questions();
  for (const char byte : std::string("Kind regards")) {
    delivery.Deliver(uinput_testing::TextByte(static_cast<uint8>(byte)));
  }
  delivery.Deliver(uinput_testing::Motion(1, 1));
  EXPECT_EQ(state->Questions(), asked_at_start + 1);
}

}  // namespace
