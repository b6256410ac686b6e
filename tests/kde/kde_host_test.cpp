// input_server with KDE Plasma's KWin as its desktop (--desktop kde, and auto's choice of it), run
// as a child on a private headless KWin, and its refusal where there is no KWin.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KwinSession.h"
#include "child_process.h"
#include "platform/kde/KdeDesktop.h"

namespace kde_testing {
namespace {

using host_testing::ChildResult;
using host_testing::RunChild;

// Button 0 shows the next workspace; the mouse presses and releases it twice.
constexpr const char* kTwoSteps =
    "file /boot/home/config/settings/intelliMouse \"15\\n0\\n1\\n2\\n43\\n\"\n"
    "load\nstart\nplug m1\n"
    "report m1 01 00 00 00\nreport m1 00 00 00 00\n"
    "report m1 01 00 00 00\nreport m1 00 00 00 00\n"
    "unload\n";

ChildResult Host(const std::vector<std::string>& options, std::vector<std::string> environment) {
  std::vector<std::string> arguments = {INPUT_SERVER_PATH, "--addon", ADDON_PATH};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back("-");
  // The test's own session may name a desktop; each case says what it has.
  environment.insert(environment.end(), {"DISPLAY=", "XDG_CURRENT_DESKTOP="});
  return RunChild(arguments, kTwoSteps, environment);
}

TEST(KdeHost, TheButtonsActOnKwinAsAskedOrFoundByAuto) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::vector<std::string> environment;
    const char* asked;  // the trace's workspace lines
    int shown;          // KWin's desktop afterwards, from 1
  };
  const Case cases[] = {
      {"asked for", {"--desktop", "kde"}, {}, "workspace 1\nworkspace 2\n", 3},
      {"auto on Plasma",
       {"--desktop", "auto"},
       {"XDG_CURRENT_DESKTOP=KDE", "WAYLAND_DISPLAY=w"},
       "workspace 1\nworkspace 2\n",
       3},
      // The simulated desktop, of one workspace.
      {"auto elsewhere",
       {"--desktop", "auto"},
       {"XDG_CURRENT_DESKTOP=GNOME", "WAYLAND_DISPLAY=w"},
       "workspace 1\nworkspace 1\n",
       1},
  };
  for (const Case& test : cases) {
    KwinSession session;
    if (session.missing() && std::getenv("CI") == nullptr) GTEST_SKIP() << session.error();
    ASSERT_FALSE(session.bus_address().empty()) << session.error();
    ASSERT_TRUE(session.AddDesktop("two"));
    ASSERT_TRUE(session.AddDesktop("three"));
    std::vector<std::string> environment = test.environment;
    environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + session.bus_address());
    const ChildResult result = Host(test.options, environment);
    EXPECT_EQ(result.exit_status, 0) << test.what << ": " << result.err;
    EXPECT_NE(result.out.find(test.asked), std::string::npos) << test.what << ": " << result.out;
    EXPECT_EQ(session.Evaluate("workspace.currentDesktop"), std::to_string(test.shown))
        << test.what;
    EXPECT_FALSE(session.ScriptLoaded(platform::kde::kBridgeScriptName)) << test.what;
  }
}

TEST(KdeHost, WithoutKwinSaysSoInOneLine) {
  const ChildResult result =
      Host({"--desktop", "kde"}, {"DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.err.rfind("input_server: no KWin on the session bus: ", 0), 0u) << result.err;
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
  EXPECT_TRUE(result.out.empty()) << result.out;
}

}  // namespace
}  // namespace kde_testing
