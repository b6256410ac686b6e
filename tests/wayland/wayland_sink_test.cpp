// The sink against real compositors: typed text, clipboard keys and a desktop's shortcut into a
// terminal on a private headless sway, read back from what the terminal's program received; the
// pointer's motion, buttons and wheel as the terminal reports them in X10 mouse mode (a report
// carries the button and the cell under the pointer); sway killed under a running sink; and the
// opener's line where there is no compositor, or one without virtual input (weston).
#include "platform/wayland/WaylandSink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include "platform/InputServerDevice.h"
#include "support/ChildProcesses.h"
#include "support/HeadlessSway.h"
#include "support/SourceThread.h"
#include "uinput/AddonMessages.h"
#include "wayland/WaitUntil.h"

namespace platform::wayland {
namespace {

using namespace std::chrono_literals;
using test_support::HeadlessSway;
using test_support::Installed;
using namespace uinput_testing;

using wayland_testing::WaitUntil;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the sink says, from whichever thread says it.
struct Heard {
  std::mutex mutex;
  std::vector<std::string> warnings;
  std::vector<std::string> lost;

  size_t LostCount() {
    std::lock_guard lock(mutex);
    return lost.size();
  }
};

class WaylandSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PROGRAMS("sway", "foot");
    sway_.emplace();
    ASSERT_FALSE(sway_->ipc_socket().empty()) << sway_->error();
    output_ = sway_->runtime_dir() + "/received";
  }

  std::string Socket() const { return sway_->runtime_dir() + "/" + sway_->wayland_display(); }

  std::unique_ptr<WaylandSink> Open(const std::string& layout) {
    WaylandSinkSettings settings;
    settings.display = Socket();
    settings.layout.layout = layout;
    settings.delivery.warn = [this](const std::string& text) {
      std::lock_guard lock(heard_.mutex);
      heard_.warnings.push_back(text);
    };
    settings.delivery.focus_is_terminal = [] { return false; };
    settings.lost = [this](const std::string& text) {
      std::lock_guard lock(heard_.mutex);
      heard_.lost.push_back(text);
    };
    std::string error;
    auto sink = WaylandSink::Open(std::move(settings), error);
    EXPECT_TRUE(sink) << error;
    return sink;
  }

  // A terminal with the focus whose program writes what it receives to output_, control keys
  // shown by cat -v (Ctrl+C as ^C: the terminal is raw, so nothing is a signal); `setup` runs
  // first. Ready once cat has the file open.
  void StartTerminal(const std::string& setup = "") {
    ASSERT_TRUE(sway_->Exec("foot -a sink-test sh -c '" + setup + "stty raw -echo; cat -v > " +
                            output_ + "'"));
    ASSERT_TRUE(sway_->WaitForWindows("sink-test", 1));
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(output_); }));
    // Until sway's layout has settled (the same tree three looks running): a window still being
    // placed or sized would move its cells under a pointer that stays.
    std::string last;
    int same = 0;
    ASSERT_TRUE(WaitUntil([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const std::string tree = sway_->Tree();
      same = tree == last ? same + 1 : 0;
      last = tree;
      return same >= 2;
    }));
  }

  // What the terminal's program received once it holds `expected`, or at the limit.
  std::string Received(const std::string& expected) {
    WaitUntil([&] { return ReadAll(output_).find(expected) != std::string::npos; });
    return ReadAll(output_);
  }

  void TypeText(EventSink& sink, const std::string& text) {
    for (const char byte : text) sink.Deliver(TextByte(static_cast<uint8>(byte)));
  }

  std::optional<HeadlessSway> sway_;
  std::string output_;
  Heard heard_;
};

TEST_F(WaylandSinkTest, TypesTextClipboardKeysAndShortcutsIntoTheFocusedClient) {
  // Opened first, as on a desktop whose seat has a keyboard and a pointer before a client
  // starts: a client that is only told of them later takes a moment to ask for them.
  auto sink = Open("de");
  ASSERT_TRUE(sink);
  ASSERT_NO_FATAL_FAILURE(StartTerminal());
  // The first character of a new keyboard, a shifted one, one of the German layout's own and
  // one it lacks (left out with a warning).
  TypeText(*sink, "Hallo \xC3\xA4!\xE2\x82\xAC\xD0\xB6z");
  sink->Deliver(Enter());
  sink->Deliver(Clipboard(B_CUT));
  sink->Deliver(Clipboard(B_COPY));
  sink->Deliver(Clipboard(B_PASTE));
  const uint16 control_a[] = {KEY_LEFTCTRL, KEY_A};
  EXPECT_TRUE(sink->PressShortcut(control_a));
  TypeText(*sink, "y");  // the key after the shortcut has no Control left on it

  const std::string expected = "Hallo M-CM-$!M-bM-^BM-,z^M^X^C^V^Ay";
  EXPECT_EQ(Received(expected), expected);
  std::lock_guard lock(heard_.mutex);
  EXPECT_EQ(heard_.warnings,
            std::vector<std::string>{"the keyboard layout evdev/pc105/de has no key for U+0436 "
                                     "'\xD0\xB6': not typed"});
  EXPECT_TRUE(heard_.lost.empty());
}

// One X10 mouse report as cat -v shows it: "^[[M", then the button, column and row, each
// offset by 32.
struct Report {
  char button;
  int column, row;
};

std::vector<Report> Reports(const std::string& received) {
  std::vector<Report> reports;
  const std::string start = "^[[M";
  for (size_t at = received.find(start); at != std::string::npos && at + 7 <= received.size();
       at = received.find(start, at + 1)) {
    reports.push_back({received[at + 4], received[at + 5] - 32, received[at + 6] - 32});
  }
  return reports;
}

TEST_F(WaylandSinkTest, MovesThePointerPressesButtonsAndTurnsTheWheel) {
  auto sink = Open("us");
  ASSERT_TRUE(sink);
  ASSERT_NO_FATAL_FAILURE(StartTerminal("printf \"\\033[?1000h\"; "));
  // To the top left corner whatever the start (a message's y grows upwards, as a mouse's report
  // does), then into the terminal's cells below the title bar.
  sink->Deliver(uinput_testing::Motion(-5000, 5000));
  sink->Deliver(uinput_testing::Motion(100, -100));
  sink->Deliver(MouseDown(B_PRIMARY_MOUSE_BUTTON));
  sink->Deliver(MouseUp(0));
  sink->Deliver(uinput_testing::Motion(400, -300));
  {
    // A mouse that ends holding its button: the sink lets go of it.
    testing_support::SourceThread mouse;
    mouse.Run([&] { sink->Deliver(MouseDown(B_SECONDARY_MOUSE_BUTTON)); });
    mouse.Run([&] { sink->SourceEnded(); });
  }
  // A notch towards the user (down), then one away; the terminal reports each notch as as many
  // wheel presses as it scrolls lines.
  sink->Deliver(Wheel("be:wheel_delta_y", 2));
  sink->Deliver(Wheel("be:wheel_delta_y", -2));
  TypeText(*sink, "e");  // the end of the reports

  const std::string received = Received("e");
  const std::vector<Report> reports = Reports(received);
  ASSERT_GE(reports.size(), 6u) << received;
  // Left down and up, right down and up (X10 reports every release as button 3).
  const char buttons[] = {' ', '#', '"', '#'};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(reports[i].button, buttons[i]) << i << received;
  EXPECT_GT(reports[0].column, 0);
  EXPECT_GT(reports[0].row, 0);
  // The pointer moved right and down between the clicks, and stayed for the wheel.
  EXPECT_GT(reports[2].column, reports[0].column) << received;
  EXPECT_GT(reports[2].row, reports[0].row) << received;
  std::string wheel;
  for (size_t i = 4; i < reports.size(); ++i) {
    wheel += reports[i].button;
    EXPECT_EQ(reports[i].column, reports[2].column) << received;
    EXPECT_EQ(reports[i].row, reports[2].row) << received;
  }
  // Button 5 (down) as often as button 4 (up), down first.
  const size_t notch = wheel.size() / 2;
  EXPECT_EQ(wheel, std::string(notch, 'a') + std::string(notch, '`')) << received;
}

TEST_F(WaylandSinkTest, ACompositorThatGoesAwayIsSaidOnceAndLaterMessagesAreDropped) {
  auto sink = Open("us");
  ASSERT_TRUE(sink);
  ASSERT_NO_FATAL_FAILURE(StartTerminal());
  TypeText(*sink, "a");
  EXPECT_EQ(Received("a"), "a");
  sway_->Kill();
  EXPECT_TRUE(WaitUntil([&] { return heard_.LostCount() > 0; }));
  for (int i = 0; i < 20; ++i) {
    TypeText(*sink, "b");
    sink->Deliver(uinput_testing::Motion(1, 1));
    sink->Deliver(MouseDown(B_PRIMARY_MOUSE_BUTTON));
  }
  const uint16 control_a[] = {KEY_LEFTCTRL, KEY_A};
  EXPECT_FALSE(sink->PressShortcut(control_a));
  sink.reset();  // releases what it holds on a connection that is gone
  std::lock_guard lock(heard_.mutex);
  ASSERT_EQ(heard_.lost.size(), 1u);
  EXPECT_NE(heard_.lost[0].find("went away"), std::string::npos) << heard_.lost[0];
  EXPECT_NE(heard_.lost[0].find("dropped from now on"), std::string::npos) << heard_.lost[0];
}

std::string OpenError(const std::string& display) {
  WaylandSinkSettings settings;
  settings.display = display;
  std::string error;
  EXPECT_FALSE(WaylandSink::Open(std::move(settings), error));
  return error;
}

TEST(WaylandSinkOpenTest, ACompositorWithoutVirtualInputIsNamedWithWhatToDo) {
  REQUIRE_PROGRAMS("weston");
  test_support::HeadlessWeston weston;
  ASSERT_FALSE(weston.socket().empty()) << weston.error();
  EXPECT_EQ(OpenError(weston.socket()),
            "the compositor on " + weston.socket() +
                " offers neither zwlr_virtual_pointer_v1 nor zwp_virtual_keyboard_v1: --deliver "
                "wayland needs a wlroots compositor (sway, labwc, wayfire, river, Hyprland); use "
                "--deliver uinput");
}

TEST(WaylandSinkOpenTest, NoSessionAndNoCompositorAreSaid) {
  const std::string missing = "/nonexistent/wayland-test";
  EXPECT_EQ(OpenError(missing), "cannot connect to the Wayland compositor on " + missing +
                                    ": No such file or directory (is $XDG_RUNTIME_DIR the "
                                    "session's?)");
  const char* saved = std::getenv("WAYLAND_DISPLAY");
  const std::optional<std::string> restore =
      saved ? std::optional<std::string>(saved) : std::nullopt;
  ::unsetenv("WAYLAND_DISPLAY");
  EXPECT_EQ(OpenError(""),
            "$WAYLAND_DISPLAY is not set: --deliver wayland needs a Wayland session");
  if (restore) ::setenv("WAYLAND_DISPLAY", restore->c_str(), 1);
}

}  // namespace
}  // namespace platform::wayland
