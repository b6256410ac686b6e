// A wlroots desktop on a private headless sway, which offers zwlr_foreign_toplevel_manager_v1,
// with foot windows as its clients, and an event sink that records each shortcut with the
// workspace sway had focused when it came.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Compositors.h"
#include "platform/EventSink.h"
#include "platform/control/Backends.h"
#include "platform/wlroots/WlrootsDesktop.h"
#include "support/HeadlessSway.h"

namespace wlroots_testing {

inline constexpr const char* kEditorId = "scrollwick-editor";
inline constexpr const char* kBrowserId = "scrollwick-browser";

class RecordingSink final : public platform::EventSink {
 public:
  struct Press {
    std::vector<uint16> keys;
    std::optional<std::string> focused_workspace;  // sway's, as the keys came
  };

  RecordingSink(test_support::HeadlessSway& sway, bool presses) : sway_(sway), presses_(presses) {}
  void Deliver(const BMessage&) override {}
  bool PressShortcut(std::span<const uint16> keys) override {
    const std::optional<std::string> focused = FocusedWorkspace(sway_.Tree());
    std::lock_guard lock(mutex_);
    pressed_.push_back({{keys.begin(), keys.end()}, focused});
    return presses_;
  }
  std::vector<Press> Pressed() {
    std::lock_guard lock(mutex_);
    return pressed_;
  }

 private:
  test_support::HeadlessSway& sway_;
  const bool presses_;
  std::mutex mutex_;
  std::vector<Press> pressed_;
};

class WlrootsSwayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_PROGRAMS("sway", "swaymsg", "foot");
    sway = std::make_unique<test_support::HeadlessSway>("workspace 1");
    ASSERT_FALSE(sway->wayland_display().empty()) << sway->error();
  }
  void TearDown() override { platform::SetEventSink(nullptr); }

  std::unique_ptr<platform::wlroots::WlrootsDesktop> OpenDesktop(
      std::chrono::milliseconds wait = std::chrono::seconds(1)) {
    platform::wlroots::WlrootsOptions options;
    options.display = sway->runtime_dir() + "/" + sway->wayland_display();
    options.browsers = {kBrowserId};
    options.wait = wait;
    options.detail = [this](const std::string& text) {
      std::lock_guard lock(mutex_);
      details_.push_back(text);
    };
    options.lost = [this](const std::string& text) {
      std::lock_guard lock(mutex_);
      lost_.push_back(text);
    };
    std::string error;
    auto desktop = platform::wlroots::WlrootsDesktop::Open(options, error);
    EXPECT_NE(desktop, nullptr) << error;
    return desktop;
  }

  // A foot window of the app id with the title, once sway manages `count` of the app id's.
  bool OpenWindow(const std::string& app_id, const std::string& title, size_t count) {
    return sway->Exec("foot -a " + app_id + " -T '" + title + "'") &&
           sway->WaitForWindows(app_id, count);
  }

  std::vector<std::string> Details() {
    std::lock_guard lock(mutex_);
    return details_;
  }
  std::vector<std::string> Lost() {
    std::lock_guard lock(mutex_);
    return lost_;
  }

  std::unique_ptr<test_support::HeadlessSway> sway;

 private:
  std::mutex mutex_;
  std::vector<std::string> details_;
  std::vector<std::string> lost_;
};

}  // namespace wlroots_testing
