// Typing through uinput in the X server's layout, as the host finds it when $DISPLAY has one: the
// frames a text and a copy become on a private Xvfb set with setxkbmap, and how they change when
// the map is set again, or another of its layouts locked, while the run goes on.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

// After GoogleTest: Xlib defines None.
#include <X11/XKBlib.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "XSession.h"
#include "child_process.h"
#include "layout_sources.h"
#include "platform/InputServerDevice.h"
#include "platform/uinput/FrameDelivery.h"
#include "platform/uinput/LayoutFollower.h"
#include "uinput/AddonMessages.h"
#include "uinput/FrameText.h"

namespace x11_testing {
namespace {

using platform::uinput::FrameDelivery;
using platform::uinput::KeyboardLayout;
using platform::uinput::LayoutFollower;
using testing::ElementsAre;
using testing::HasSubstr;
using uinput_testing::FrameText;

FrameText Tap(const std::string& key) {
  return {"EV_KEY " + key + " 1", "EV_KEY " + key + " 0"};
}

FrameText Copy(const std::string& key) {
  return {"EV_KEY KEY_LEFTCTRL 1", "EV_KEY " + key + " 1", "EV_KEY " + key + " 0",
          "EV_KEY KEY_LEFTCTRL 0"};
}

class ServerKeyboardMapTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(session.display().empty()) << session.error();
    // They would override the server's map.
    for (const char* name : {"XKB_DEFAULT_RULES", "XKB_DEFAULT_MODEL", "XKB_DEFAULT_LAYOUT",
                             "XKB_DEFAULT_VARIANT", "XKB_DEFAULT_OPTIONS"}) {
      unsetenv(name);
    }
  }

  // As the user or the desktop sets the map; it has returned once the server took it.
  void Setxkbmap(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"/usr/bin/setxkbmap", "-display", session.display()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const host_testing::ChildResult result = host_testing::RunChild(command);
    ASSERT_EQ(result.exit_status, 0) << result.err;
  }

  // The host's sources with only the X server to ask, and a delivery asking at every text.
  void Start() {
    LayoutPlaces places;
    places.display = session.display();
    places.console_settings.clear();
    std::unique_ptr<KeyboardLayout> first;
    std::string error;
    follower = LayoutFollower::Start(
        DesktopLayoutSources(places), [this](const std::string& text) { details.push_back(text); },
        first, error);
    ASSERT_NE(follower, nullptr) << error;
    platform::uinput::DeliverySettings settings;
    settings.layout_pause = std::chrono::milliseconds(0);
    settings.layout_update = [this] { return follower->Update(); };
    delivery = std::make_unique<FrameDelivery>(std::move(first), recorder, std::move(settings));
  }

  void Type(const std::string& text) {
    for (const char byte : text) {
      delivery->Deliver(uinput_testing::TextByte(static_cast<uint8>(byte)));
    }
  }

  XSession session{XSession::Manager::kNone};
  uinput_testing::FrameRecorder recorder;
  std::unique_ptr<LayoutFollower> follower;
  std::unique_ptr<FrameDelivery> delivery;
  std::vector<std::string> details;
};

TEST_F(ServerKeyboardMapTest, TextAndCopyAreTypedInTheServersLayoutAsItChanges) {
  Setxkbmap({"fr"});
  Start();
  ASSERT_NE(delivery, nullptr);
  Type("aq");
  delivery->Deliver(uinput_testing::Clipboard(B_COPY));
  Setxkbmap({"us", "-variant", "dvorak"});
  Type("aq");
  delivery->Deliver(uinput_testing::Clipboard(B_COPY));
  delivery->Finish();
  EXPECT_EQ(recorder.Frames(),
            (std::vector<FrameText>{Tap("KEY_Q"), Tap("KEY_A"), Copy("KEY_C"),     // AZERTY
                                    Tap("KEY_A"), Tap("KEY_X"), Copy("KEY_I")}));  // Dvorak
  const std::string origin = ", from the X server's keyboard map on " + session.display();
  EXPECT_THAT(details, ElementsAre("keyboard layout: typing in French" + origin,
                                   "keyboard layout: now typing in English (Dvorak)" + origin));
}

TEST_F(ServerKeyboardMapTest, OfTwoLayoutsTheLockedOneIsTypedIn) {
  Setxkbmap({"-layout", "us,fr", "-option", "grp:alt_shift_toggle"});
  Start();
  ASSERT_NE(delivery, nullptr);
  Type("a");
  // As the layout switch key does.
  Display* display = XOpenDisplay(session.display().c_str());
  ASSERT_NE(display, nullptr);
  ASSERT_TRUE(XkbLockGroup(display, XkbUseCoreKbd, 1));
  XSync(display, False);
  XCloseDisplay(display);
  Type("a");
  delivery->Finish();
  EXPECT_EQ(recorder.Frames(), (std::vector<FrameText>{Tap("KEY_A"), Tap("KEY_Q")}));
  ASSERT_EQ(details.size(), 2u);
  EXPECT_THAT(details[1], HasSubstr("now typing in French"));
}

}  // namespace
}  // namespace x11_testing
