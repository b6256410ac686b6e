// Opening the wlroots desktop where it cannot be had: each refusal is one line that says why.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Compositors.h"
#include "platform/wlroots/WlrootsDesktop.h"
#include "support/HeadlessSway.h"

namespace wlroots_testing {
namespace {

// Expects Open to give no desktop and an error without a line break, then hands the text back for
// the caller to compare whole.
std::string OpenError(const std::string& display) {
  platform::wlroots::WlrootsOptions options;
  options.display = display;
  std::string error;
  EXPECT_EQ(platform::wlroots::WlrootsDesktop::Open(options, error), nullptr);
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  return error;
}

TEST(WlrootsOpen, RefusesWithoutASessionOrACompositor) {
  ::unsetenv("WAYLAND_DISPLAY");
  // An empty display falls back on the environment, so the variable must be unset before this
  // call.
  EXPECT_EQ(OpenError(""),
            "$WAYLAND_DISPLAY is not set: start input_server inside the Wayland session");
  EXPECT_EQ(OpenError("/nonexistent/scrollwick-wayland"),
            "cannot connect to the Wayland compositor at /nonexistent/scrollwick-wayland (No "
            "such file or directory): is $WAYLAND_DISPLAY this session's?");
}

TEST(WlrootsOpen, RefusesACompositorWithoutTheForeignToplevelManager) {
  REQUIRE_PROGRAMS("weston");
  test_support::HeadlessWeston weston;
  // Weston has to be up first: with no socket, the refusal would be about the display or the
  // connection, not the missing protocol.
  ASSERT_FALSE(weston.socket().empty()) << weston.error();
  // The connection succeeds here; it is the missing global that makes Open refuse.
  EXPECT_EQ(OpenError(weston.socket()),
            "the Wayland compositor at " + weston.socket() +
                " offers no zwlr_foreign_toplevel_manager_v1, the wlroots window list (labwc, "
                "wayfire, river, Hyprland have it): choose another --desktop");
}

}  // namespace
}  // namespace wlroots_testing
