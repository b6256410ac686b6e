// From a mouse on the simulated bus, through the add-on module as the host loads it, to the frames
// on the mocked /dev/uinput: what `input_server --deliver uinput SCRIPT` does, in this process.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_session.h"
#include "host_test_support.h"
#include "platform/EventSink.h"
#include "script/parser.h"
#include "uinput/FrameText.h"
#include "uinput/mock/MockUinput.h"

namespace {

using uinput_testing::FrameText;

// Button 0 the primary button, then cut, copy, paste and Enter; after `control 9` the secondary
// and tertiary buttons, Space and a text with a UTF-8 and a Latin-1 e acute.
constexpr const char* kScript = R"(
pref mouse_speed 8192
file /boot/home/config/settings/intelliMouse "0\n4\n5\n6\n11\n"
load
start
plug m1
report m1 00 05 fd 00
report m1 00 f9 04 00
report m1 00 00 00 ff
report m1 00 00 00 01
modifiers 0x2
report m1 00 00 00 ff
modifiers 0
report m1 01 00 00 00
report m1 00 00 00 00
report m1 02 00 00 00
report m1 04 00 00 00
report m1 08 00 00 00
report m1 10 00 00 00
report m1 00 00 00 00
file /boot/home/config/settings/intelliMouse "1\n2\n12\n13\ncaf\xC3\xA9 \xE9\n"
control 9
report m1 01 00 00 00
report m1 00 00 00 00
report m1 02 00 00 00
report m1 00 00 00 00
report m1 04 00 00 00
report m1 08 00 00 00
report m1 00 01 00 00
report m1 01 00 00 00
unload
)";

FrameText Tap(const std::string& key) {
  return {"EV_KEY " + key + " 1", "EV_KEY " + key + " 0"};
}

FrameText WithControl(const std::string& key) {
  return {"EV_KEY KEY_LEFTCTRL 1", "EV_KEY " + key + " 1", "EV_KEY " + key + " 0",
          "EV_KEY KEY_LEFTCTRL 0"};
}

class UinputEndToEndTest : public testing::Test {
 protected:
  void SetUp() override { setenv("XKB_DEFAULT_LAYOUT", "fr", 1); }
  void TearDown() override { unsetenv("XKB_DEFAULT_LAYOUT"); }

  SessionSettings Settings() const {
    SessionSettings settings;
    settings.addon_path = host_testing::kAddonPath;
    settings.boot = (dir / "boot").string();
    settings.trace_path = (dir / "trace").string();
    settings.dry_run = true;
    settings.deliver = "uinput";
    return settings;
  }

  host_testing::TempDir dir;
};

TEST_F(UinputEndToEndTest, AMousesEventsAndEveryKeystrokeActionArriveAsFrames) {
  uinput_mock::MockUinput mock;
  const script::ParsedScript parsed = script::CompileScript(kScript);
  ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front().message;
  std::string error;
  int exit_code = 0;
  std::unique_ptr<HostSession> session = HostSession::Open(Settings(), error, exit_code);
  ASSERT_NE(session, nullptr) << error;
  const Runner::Result result = session->Run(parsed.steps);
  ASSERT_EQ(result.outcome, Runner::Outcome::kCompleted) << result.line << ": " << result.message;
  session.reset();

  const uinput_mock::UinputState state = mock.State();
  EXPECT_STREQ(state.setup.name, "scrollwick virtual pointer");
  const std::vector<FrameText> expected = {
      {"EV_REL REL_X 5", "EV_REL REL_Y -3"},
      {"EV_REL REL_X -7", "EV_REL REL_Y 4"},
      {"EV_REL REL_WHEEL -1", "EV_REL REL_WHEEL_HI_RES -120"},
      {"EV_REL REL_WHEEL 1", "EV_REL REL_WHEEL_HI_RES 120"},
      {"EV_REL REL_HWHEEL 1", "EV_REL REL_HWHEEL_HI_RES 120"},
      {"EV_KEY BTN_LEFT 1"},
      {"EV_KEY BTN_LEFT 0"},
      WithControl("KEY_X"),
      WithControl("KEY_C"),
      WithControl("KEY_V"),
      Tap("KEY_ENTER"),
      {"EV_KEY BTN_RIGHT 1"},
      {"EV_KEY BTN_RIGHT 0"},
      {"EV_KEY BTN_MIDDLE 1"},
      {"EV_KEY BTN_MIDDLE 0"},
      Tap("KEY_SPACE"),
      Tap("KEY_C"),  // "café é" on a French layout
      Tap("KEY_Q"),
      Tap("KEY_F"),
      Tap("KEY_2"),
      Tap("KEY_SPACE"),
      Tap("KEY_2"),
      {"EV_REL REL_X 1"},
      {"EV_KEY BTN_RIGHT 1"},
      {"EV_KEY BTN_RIGHT 0"},  // still down at the end
  };
  EXPECT_EQ(uinput_testing::Frames(state.events), expected);
  ASSERT_FALSE(state.calls.empty());
  EXPECT_EQ(state.calls.back(), "UI_DEV_DESTROY");

  // The trace is written as before.
  const std::string trace = host_testing::ReadFile(dir / "trace");
  EXPECT_EQ(host_testing::LinesStartingWith(trace, "event     _MMV").size(), 3u) << trace;
}

TEST_F(UinputEndToEndTest, WithoutUinputTheRunDoesNotStartAndSaysWhy) {
  uinput_mock::MockUinput absent(false);
  std::string error;
  int exit_code = 0;
  EXPECT_EQ(HostSession::Open(Settings(), error, exit_code), nullptr);
  EXPECT_EQ(exit_code, kExitFailure);
  EXPECT_NE(error.find("cannot open /dev/uinput"), std::string::npos) << error;
  EXPECT_NE(error.find("packaging/71-scrollwick-uinput.rules"), std::string::npos) << error;
  EXPECT_EQ(platform::CurrentEventSink(), nullptr);
  // Nothing was traced: the add-on was never loaded.
  EXPECT_EQ(host_testing::ReadFile(dir / "trace"), "");
}

}  // namespace
