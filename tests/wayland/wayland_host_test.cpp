// `input_server --deliver wayland SCRIPT` as a user runs it: the add-on's text button typed into a
// terminal on a private headless sway, and the one line that says why a compositor without
// virtual input (weston) cannot be delivered to, before anything has run.
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "child_process.h"
#include "host_test_support.h"
#include "platform/wayland/WaylandSink.h"
#include "support/HeadlessSway.h"
#include "wayland/WaitUntil.h"

namespace {

using host_testing::kHostPath;
using host_testing::RunChild;
using wayland_testing::WaitUntil;

// The third button types its text; a mouse plugged in, the button clicked, the mouse pulled out.
constexpr const char* kScript =
    R"(file /boot/home/config/settings/intelliMouse "0\n1\n13 Hi there\n"
load
start
plug m1
report m1 04 00 00 00
report m1 00 00 00 00
unplug m1
)";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(WaylandHostTest, TheTextButtonTypesIntoTheFocusedTerminal) {
  REQUIRE_PROGRAMS("sway", "foot");
  test_support::HeadlessSway sway;
  ASSERT_FALSE(sway.ipc_socket().empty()) << sway.error();
  const std::string socket = sway.runtime_dir() + "/" + sway.wayland_display();
  // The seat's own keyboard, there before the terminal starts as on any desktop: a client told
  // of the seat's first keyboard only later takes a moment to ask for it.
  platform::wayland::WaylandSinkSettings seat_keyboard;
  seat_keyboard.display = socket;
  std::string error;
  const auto keyboard = platform::wayland::WaylandSink::Open(std::move(seat_keyboard), error);
  ASSERT_TRUE(keyboard) << error;
  const std::string output = sway.runtime_dir() + "/received";
  ASSERT_TRUE(sway.Exec("foot -a host-test sh -c 'stty raw -echo; cat -v > " + output + "'"));
  ASSERT_TRUE(sway.WaitForWindows("host-test", 1));
  ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(output); }));

  const host_testing::ChildResult run =
      RunChild({kHostPath, "--deliver", "wayland", "--trace", "none", "-"}, kScript,
               {"WAYLAND_DISPLAY=" + socket, "XDG_RUNTIME_DIR=" + sway.runtime_dir(),
                "SWAYSOCK=" + sway.ipc_socket()});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  WaitUntil([&] { return ReadAll(output) == "Hi there"; });
  EXPECT_EQ(ReadAll(output), "Hi there");
}

TEST(WaylandHostTest, ACompositorWithoutVirtualInputEndsTheRunBeforeItStarts) {
  REQUIRE_PROGRAMS("weston");
  test_support::HeadlessWeston weston;
  ASSERT_FALSE(weston.socket().empty()) << weston.error();
  const host_testing::ChildResult run =
      RunChild({kHostPath, "--deliver", "wayland", "-"}, kScript,
               {"WAYLAND_DISPLAY=" + weston.socket(), "XDG_RUNTIME_DIR=" + weston.runtime_dir()});
  EXPECT_EQ(run.exit_status, 1);
  EXPECT_THAT(run.err, ::testing::HasSubstr(
                           "input_server: the compositor on " + weston.socket() +
                           " offers neither zwlr_virtual_pointer_v1 nor zwp_virtual_keyboard_v1: "
                           "--deliver wayland needs a wlroots compositor"));
  EXPECT_EQ(run.out, "");  // nothing ran, so nothing was traced
}

}  // namespace
