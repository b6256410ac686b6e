// A test on its own headless sway: windows of foot opened through sway, the tree read back
// independently of the desktop under test, and the sway desktop on the compositor's socket.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/EventSink.h"
#include "platform/sway/SwayDesktop.h"
#include "support/HeadlessSway.h"

namespace sway_testing {

inline constexpr std::chrono::milliseconds kWait{3000};

// Skips (fails under CI, which must run it) when sway or foot is not installed.
#define SKIP_WITHOUT(program)                                                        \
  do {                                                                               \
    if (!test_support::Installed(program)) {                                         \
      if (std::getenv("CI") != nullptr) FAIL() << program " is not installed";       \
      GTEST_SKIP() << program " is not installed (scripts/install-deps.sh adds it)"; \
    }                                                                                \
  } while (false)

// Workspaces that windows of these app ids open on: numbered 1, 2 and 10, and one named "mail".
inline constexpr const char* kAssignments =
    "assign [app_id=\"^one$\"] workspace number 1\n"
    "assign [app_id=\"^two$\"] workspace number 2\n"
    "assign [app_id=\"^ten$\"] workspace number 10\n"
    "assign [app_id=\"^mail$\"] workspace mail\n";

// A view of the tree as sway printed it.
struct View {
  int64_t id = 0;
  pid_t pid = 0;
  std::string app_id;
  std::string title;
  std::string workspace;
  bool focused = false;
  // What sway gives the client: the container's rectangle moved by the client's inside it.
  int content_x = 0, content_y = 0, content_width = 0, content_height = 0;
};
std::vector<View> Views(const std::string& tree);
std::vector<View> ViewsOf(const std::vector<View>& views, const std::string& app_id);
// Whether `done` came true within 10 s, looking again every 20 ms.
bool WaitFor(const std::function<bool()>& done);
// The focused workspace's name from get_workspaces; empty when none.
std::string FocusedWorkspace(test_support::HeadlessSway& sway);

// Starts `command_line` in sway and waits for `count` windows of the app id.
::testing::AssertionResult OpenWindows(test_support::HeadlessSway& sway,
                                       const std::string& command_line, const std::string& app_id,
                                       size_t count = 1);
// A foot server, whose footclient windows share its process; waits for its socket.
::testing::AssertionResult StartFootServer(test_support::HeadlessSway& sway);

// A sink that records each shortcut and what had the focus when it came.
class RecordingSink final : public platform::EventSink {
 public:
  explicit RecordingSink(test_support::HeadlessSway& sway, bool presses = true)
      : sway_(sway), presses_(presses) {}
  void Deliver(const BMessage&) override {}
  bool PressShortcut(std::span<const uint16> keys) override;

  struct Press {
    std::vector<uint16> keys;
    int64_t focused = 0;  // the focused view's id at the press
  };
  std::vector<Press> presses;

 private:
  test_support::HeadlessSway& sway_;
  const bool presses_;
};

class SwayTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  ::testing::AssertionResult Open(const std::string& command_line, const std::string& app_id,
                                  size_t count = 1) {
    return OpenWindows(*sway, command_line, app_id, count);
  }
  ::testing::AssertionResult StartFootServer() { return sway_testing::StartFootServer(*sway); }
  ::testing::AssertionResult Command(const std::string& command);
  platform::sway::SwayOptions Options() const;

  std::unique_ptr<test_support::HeadlessSway> sway;
  std::unique_ptr<platform::sway::SwayDesktop> desktop;
};

}  // namespace sway_testing
