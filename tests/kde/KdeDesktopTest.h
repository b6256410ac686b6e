// A test on its own headless KWin: the KDE desktop under test opened on KWin's session bus, what
// it says through its detail and lost callbacks, and windows to make.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "KwinSession.h"
#include "platform/desktop/WindowClasses.h"
#include "platform/kde/KdeDesktop.h"

namespace kde_testing {

inline constexpr std::chrono::milliseconds kKwinWait{3000};

class KdeDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (session.missing()) {
      if (std::getenv("CI") != nullptr) FAIL() << session.error();
      GTEST_SKIP() << session.error();
    }
    ASSERT_FALSE(session.bus_address().empty()) << session.error();
    std::string error;
    desktop = platform::kde::KdeDesktop::Open(Options(), error);
    ASSERT_NE(desktop, nullptr) << error;
  }

  platform::kde::KdeOptions Options() {
    platform::kde::KdeOptions options;
    options.bus_address = session.bus_address();
    options.wait = kKwinWait;
    options.detail = [this](const std::string& text) {
      std::lock_guard lock(mutex);
      details.push_back(text);
    };
    options.lost = [this](const std::string& text) {
      std::lock_guard lock(mutex);
      lost.push_back(text);
    };
    return options;
  }

  // Opens windows and waits until the desktop lists their process with `count` windows: its team.
  team_id OpenApp(const std::string& app_id, const std::string& title, int count = 1) {
    const pid_t pid = session.OpenWindows(app_id, title, count);
    const bool listed = Eventually(
        [&] { return desktop->WindowTokens(static_cast<team_id>(pid)).size() == size_t(count); });
    EXPECT_TRUE(listed) << app_id << " did not show " << count << " windows";
    return static_cast<team_id>(pid);
  }

  static std::string SignatureOf(const std::string& app_id) {
    return platform::desktop::ClassSignature("python3", app_id);
  }

  std::vector<std::string> Details() {
    std::lock_guard lock(mutex);
    return details;
  }
  std::vector<std::string> Lost() {
    std::lock_guard lock(mutex);
    return lost;
  }

  KwinSession session;
  std::unique_ptr<platform::kde::KdeDesktop> desktop;
  std::mutex mutex;
  std::vector<std::string> details;
  std::vector<std::string> lost;
};

}  // namespace kde_testing
