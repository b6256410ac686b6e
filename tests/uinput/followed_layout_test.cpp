// The virtual pointer typing in the layout the desktop switches to, with no new device, and the
// host saying at -v which layout it types in and where that came from.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "backend_table.h"
#include "layout/SwitchableLayout.h"
#include "notes.h"
#include "platform/InputServerDevice.h"
#include "uinput/AddonMessages.h"
#include "uinput/UinputSinkTest.h"

namespace {

using layout_testing::SwitchableLayout;
using testing::HasSubstr;
using testing::Not;
using uinput_testing::FrameText;

// Two things are checked here: the keys typed when the layout changes between messages, and the
// note printed on opening about the layout in use. In the first test the sink's layout source and
// the test share one State, so a Switch between two Deliver calls decides the keys of the next
// message. The second opens the host's own sink row with the layout set in the environment and
// reads what went to stderr.
FrameText Tap(const std::string& key) {
  return {"EV_KEY " + key + " 1", "EV_KEY " + key + " 0"};
}

FrameText Copy(const std::string& key) {
  return {"EV_KEY KEY_LEFTCTRL 1", "EV_KEY " + key + " 1", "EV_KEY " + key + " 0",
          "EV_KEY KEY_LEFTCTRL 0"};
}

class FollowedLayoutSinkTest : public uinput_testing::UinputSinkTest {};

TEST_F(FollowedLayoutSinkTest, TheSameDeviceTypesInEachLayoutTheDesktopSwitchesTo) {
  auto desktop = std::make_shared<SwitchableLayout::State>();
  desktop->Switch("us");
  platform::uinput::UinputSettings settings;
  settings.layout_sources.push_back(std::make_unique<SwitchableLayout>(desktop));
  settings.delivery.layout_pause = std::chrono::milliseconds(0);
  OpenSinkWith(std::move(settings));
  sink->Deliver(uinput_testing::TextByte('a'));
  sink->Deliver(uinput_testing::Clipboard(B_COPY));
  desktop->Switch("de");
  sink->Deliver(uinput_testing::TextByte('z'));
  // Dvorak leaves a on KEY_A but puts c on KEY_I, so the second copy shows that shortcuts follow
  // the layout as text does.
  desktop->Switch("us", "dvorak");
  sink->Deliver(uinput_testing::TextByte('a'));
  sink->Deliver(uinput_testing::Clipboard(B_COPY));
  // The sink is destroyed before the frames and calls are read, so nothing it writes while closing
  // is missed.
  sink.reset();
  EXPECT_EQ(Written(), (std::vector<FrameText>{Tap("KEY_A"), Copy("KEY_C"), Tap("KEY_Y"),
                                               Tap("KEY_A"), Copy("KEY_I")}));
  const std::vector<std::string> calls = mock.State().calls;
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "UI_DEV_CREATE"), 1);
}

class HostLayoutNoteTest : public testing::Test {
 protected:
  void SetUp() override { setenv("XKB_DEFAULT_LAYOUT", "fr", 1); }
  // The variable and the verbosity are process-wide and would otherwise carry over into later
  // tests in the same run.
  void TearDown() override {
    unsetenv("XKB_DEFAULT_LAYOUT");
    notes::SetVerbosity(Verbosity::kNormal);
  }

  std::string Said(Verbosity verbosity) {
    // Declared before the sink, so the mocked node is there for as long as the sink uses it.
    uinput_mock::MockUinput mock;
    notes::SetVerbosity(verbosity);
    testing::internal::CaptureStderr();
    std::string error;
    // The host's own sink row, as --deliver uinput opens it.
    const SinkRow* uinput = FindSink("uinput", error);
    EXPECT_NE(uinput, nullptr) << error;
    if (uinput == nullptr) return {};
    OpenContext context;
    context.uinput_node = "/dev/uinput";
    std::unique_ptr<platform::EventSink> sink = uinput->open(context, error);
    EXPECT_NE(sink, nullptr) << error;
    sink.reset();
    return testing::internal::GetCapturedStderr();
  }
};

TEST_F(HostLayoutNoteTest, AtVerboseTheHostSaysWhichLayoutItTypesInAndFromWhere) {
  EXPECT_THAT(Said(Verbosity::kVerbose),
              HasSubstr("input_server: keyboard layout: typing in evdev/pc105/fr, from the "
                        "environment: XKB_DEFAULT_LAYOUT\n"));
  EXPECT_THAT(Said(Verbosity::kNormal), Not(HasSubstr("keyboard layout")));
}

}  // namespace
