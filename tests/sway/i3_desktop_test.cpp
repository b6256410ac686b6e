// The same desktop on i3, on a private Xvfb: i3 speaks sway's IPC, names no window's process, and
// lists its X windows by class.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "SwayTest.h"
#include "TestClient.h"
#include "XSession.h"
#include "platform/desktop/I3Ipc.h"
#include "platform/desktop/WindowClasses.h"
#include "support/ChildProcesses.h"

namespace sway_testing {
namespace {

using x11_testing::TestClient;
using x11_testing::XSession;

class I3Test : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT("i3");
    ASSERT_FALSE(session.display().empty()) << session.error();
    char scratch[] = "/tmp/scrollwick-i3-XXXXXX";
    ASSERT_NE(::mkdtemp(scratch), nullptr);
    scratch_ = scratch;
    socket_ = scratch_ + "/ipc.sock";
    std::ofstream(scratch_ + "/config") << "ipc-socket " << socket_ << "\n"
                                        << "font pango:monospace 8\n";
    i3_ = test_support::Spawn({"i3", "-c", scratch_ + "/config"},
                              {"DISPLAY=" + session.display(), "HOME=" + scratch_});
    ASSERT_GT(i3_, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string why;
    while (
        !platform::desktop::I3IpcRequest(socket_, platform::desktop::kI3IpcGetVersion, "", why)) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "i3 did not answer: " << why;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    client = std::make_unique<TestClient>(session.display());
    // As the session gives it: $I3SOCK, with no sway.
    ::unsetenv("SWAYSOCK");
    ::setenv("I3SOCK", socket_.c_str(), 1);
    std::string error;
    platform::sway::SwayOptions options;
    options.wait = kWait;
    desktop = platform::sway::SwayDesktop::Open(options, error);
    ::unsetenv("I3SOCK");
    ASSERT_NE(desktop, nullptr) << error;
  }
  void TearDown() override {
    desktop.reset();
    client.reset();
    if (i3_ > 0) test_support::End(i3_);
    if (!scratch_.empty()) std::filesystem::remove_all(scratch_);
  }

  // A window is only managed once shown, so it is moved to its workspace afterwards.
  bool Command(const std::string& command) {
    std::string why;
    return platform::desktop::I3IpcRequest(socket_, platform::desktop::kI3IpcRunCommand, command,
                                           why)
        .has_value();
  }

  XSession session{XSession::Manager::kNone};
  std::unique_ptr<TestClient> client;
  std::unique_ptr<platform::sway::SwayDesktop> desktop;

 private:
  std::string scratch_;
  std::string socket_;
  pid_t i3_ = -1;
};

TEST_F(I3Test, StepsThroughItsWorkspacesAndStopsAtBothEnds) {
  ASSERT_NE(client->Open({.title = "one", .instance = "one", .class_name = "One"}), None);
  ASSERT_NE(client->Open({.title = "two", .instance = "two", .class_name = "Two"}), None);
  ASSERT_NE(client->Open({.title = "mail", .instance = "mail", .class_name = "Mail"}), None);
  ASSERT_TRUE(Command("[class=\"^Two$\"] move workspace number 2"));
  ASSERT_TRUE(Command("[class=\"^Mail$\"] move workspace mail"));
  ASSERT_TRUE(client->WaitUntil([&] { return desktop->CountWorkspaces() == 3; }));
  struct Case {
    int32 from, step, expected;
  };
  const Case cases[] = {{0, 1, 1}, {1, 1, 2}, {2, 1, 2}, {2, -1, 1}, {1, -1, 0}, {0, -1, 0}};
  for (const Case& test : cases) {
    desktop->ActivateWorkspace(test.from);
    ASSERT_EQ(desktop->CurrentWorkspace(), test.from);
    desktop->ActivateWorkspace(test.from + test.step);
    EXPECT_EQ(desktop->CurrentWorkspace(), test.expected) << test.from << " + " << test.step;
    // i3's own word on it, through EWMH.
    EXPECT_EQ(client->ewmh().CurrentDesktop(), test.expected) << test.from << " + " << test.step;
  }
}

TEST_F(I3Test, ApplicationsAreTheWindowClassesInTheOrderSeen) {
  // i3 may start i3bar, whose dock window is the Deskbar: only the applications count here.
  const auto applications = [&] {
    std::vector<team_id> apps = desktop->ListApps();
    std::erase_if(apps, [&](team_id team) {
      return desktop->FindApp(team)->signature == platform::desktop::kDeskbarSignature;
    });
    return apps;
  };
  // Each window seen before the next comes: the order of windows first seen together is i3's
  // container ids, which are addresses there.
  const Window notes = client->Open({.title = "notes", .instance = "gedit", .class_name = "Gedit"});
  ASSERT_TRUE(client->WaitUntil([&] { return applications().size() == 1; }));
  const Window page = client->Open(
      {.title = "Start Page", .instance = "Navigator", .class_name = "firefox", .x = 400});
  ASSERT_TRUE(client->WaitUntil([&] { return applications().size() == 2; }));
  const Window more = client->Open({.title = "more", .instance = "gedit", .class_name = "Gedit"});
  ASSERT_NE(more, None);
  ASSERT_TRUE(client->WaitUntil([&] {
    const std::vector<team_id> apps = applications();
    return !apps.empty() && desktop->WindowTokens(apps[0]).size() == 2;
  }));
  const std::vector<team_id> apps = applications();
  ASSERT_EQ(apps.size(), 2u);
  // Teams of their own, beyond any process.
  for (const team_id team : apps) EXPECT_GE(team, team_id{1} << 30);
  EXPECT_EQ(desktop->FindApp(apps[0])->signature, "application/x-vnd.x11-gedit");
  EXPECT_EQ(desktop->FindApp(apps[1])->signature, platform::desktop::kBrowserSignature);
  EXPECT_EQ(desktop->WindowTokens(apps[0]).size(), 2u);
  EXPECT_EQ(desktop->WindowTokens(apps[1]).size(), 1u);
  // The window mapped last has the focus.
  EXPECT_EQ(desktop->ActiveApp()->team, apps[0]);
  ASSERT_TRUE(client->Focus(page));
  EXPECT_EQ(desktop->ActiveApp()->team, apps[1]);
  (void)notes;
}

}  // namespace
}  // namespace sway_testing
