// input_server with a wlroots compositor as its desktop (--desktop wlroots, and auto's choice of
// it), run as a child on a private headless sway, and its refusal on weston.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Compositors.h"
#include "child_process.h"
#include "support/HeadlessSway.h"

namespace wlroots_testing {
namespace {

using host_testing::ChildResult;
using host_testing::RunChild;

// Button 0 shows the next workspace; the mouse presses and releases it twice.
constexpr const char* kNextWorkspace =
    "file /boot/home/config/settings/intelliMouse \"15\\n0\\n1\\n2\\n43\\n\"\n"
    "load\nstart\nplug m1\n"
    "report m1 01 00 00 00\nreport m1 00 00 00 00\n"
    "report m1 01 00 00 00\nreport m1 00 00 00 00\n"
    "unload\n";
constexpr const char* kNoWorkspaces =
    "input_server: the wlroots compositor offers no workspaces: the workspace buttons do "
    "nothing\n";

ChildResult Host(const std::vector<std::string>& options,
                 const std::vector<std::string>& environment) {
  std::vector<std::string> arguments = {INPUT_SERVER_PATH, "--addon", ADDON_PATH};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back("-");
  return RunChild(arguments, kNextWorkspace, environment);
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST(WlrootsHost, RunsOnTheCompositorWithOneWorkspaceAndSaysSoOnce) {
  REQUIRE_PROGRAMS("sway", "swaymsg");
  test_support::HeadlessSway sway;
  ASSERT_FALSE(sway.wayland_display().empty()) << sway.error();
  const std::string socket = sway.runtime_dir() + "/" + sway.wayland_display();
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> environment;
  };
  // auto takes it only without sway's own socket (its IPC is another desktop's); x11 comes after
  // it, whatever $DISPLAY says.
  const Case cases[] = {
      {{"--desktop", "wlroots"}, {"WAYLAND_DISPLAY=" + socket}},
      {{"--desktop", "auto"},
       {"WAYLAND_DISPLAY=" + socket, "SWAYSOCK=", "I3SOCK=", "DISPLAY=:65000"}},
  };
  for (const Case& test : cases) {
    const ChildResult result = Host(test.options, test.environment);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(Count(result.err, kNoWorkspaces), 1u) << result.err;
    // The add-on asks for the next workspace each time; there is none, so it stays the first.
    EXPECT_EQ(Count(result.out, "workspace 1\n"), 2u) << result.out;
    EXPECT_EQ(Count(result.out, "workspace 2\n"), 0u) << result.out;
  }
  const ChildResult passed_over =
      Host({"--desktop", "auto", "-v"}, {"WAYLAND_DISPLAY=" + socket, "SWAYSOCK=" + socket});
  EXPECT_EQ(Count(passed_over.err, kNoWorkspaces), 0u) << passed_over.err;
  EXPECT_NE(passed_over.err.find("desktop wlroots: $SWAYSOCK is set"), std::string::npos)
      << passed_over.err;
}

TEST(WlrootsHost, ACompositorWithoutTheWindowListIsTheRunsFailureInOneLine) {
  REQUIRE_PROGRAMS("weston");
  test_support::HeadlessWeston weston;
  ASSERT_FALSE(weston.socket().empty()) << weston.error();
  const ChildResult result = Host({"--desktop", "wlroots"}, {"WAYLAND_DISPLAY=" + weston.socket()});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err, "input_server: the Wayland compositor at " + weston.socket() +
                            " offers no zwlr_foreign_toplevel_manager_v1, the wlroots window "
                            "list (labwc, wayfire, river, Hyprland have it): choose another "
                            "--desktop\n");
}

}  // namespace
}  // namespace wlroots_testing
