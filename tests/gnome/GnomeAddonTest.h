// The add-on's own buttons against a private GNOME Shell with scrollwick's extension: a device
// whose buttons a test assigns, the GNOME desktop installed as the platform's desktop, a sink that
// notes the shortcuts pressed (with the window the Shell had focused then), and a connection of
// the test's own to see what the Shell shows.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "GnomeSession.h"
#include "platform/EventSink.h"
#include "platform/control/Backends.h"
#include "platform/gnome/ShellWindows.h"
#include "support/DesktopTest.h"

namespace gnome_testing {

// Skips the test where the Shell cannot run, unless CI is to run it.
#define SKIP_WITHOUT_GNOME_SHELL()                               \
  do {                                                           \
    const std::string unavailable = GnomeSession::Unavailable(); \
    if (!unavailable.empty()) {                                  \
      if (std::getenv("CI") != nullptr) FAIL() << unavailable;   \
      GTEST_SKIP() << unavailable;                               \
    }                                                            \
  } while (false)

struct Pressed {
  std::vector<uint16> keys;
  std::optional<uint32_t> focused;  // the window the Shell had focused
};

class PressNotingSink final : public platform::EventSink {
 public:
  explicit PressNotingSink(platform::gnome::ShellBridge& observer) : observer_(observer) {}
  void Deliver(const BMessage&) override {}
  bool PressShortcut(std::span<const uint16> keys) override {
    std::lock_guard lock(mutex_);
    std::optional<platform::gnome::ShellWindow> focused =
        platform::gnome::FocusedWindow(observer_.Windows());
    pressed_.push_back({{keys.begin(), keys.end()},
                        focused ? std::optional<uint32_t>(focused->id) : std::nullopt});
    return true;
  }
  std::vector<Pressed> Taken() {
    std::lock_guard lock(mutex_);
    return std::exchange(pressed_, {});
  }

 private:
  std::mutex mutex_;
  platform::gnome::ShellBridge& observer_;
  std::vector<Pressed> pressed_;
};

class GnomeAddonTest : public testing_support::ButtonDeviceTest {
 protected:
  void SetUp() override {
    ButtonDeviceTest::SetUp();
    SKIP_WITHOUT_GNOME_SHELL();
    session = std::make_unique<GnomeSession>(true);
    ASSERT_EQ(session->error(), "");
    std::string error;
    observer = session->ObserveAsUser(error);
    ASSERT_NE(observer, nullptr) << error;
    platform::gnome::GnomeOptions options;
    options.wait = std::chrono::milliseconds(5000);
    options.detail = [this](const std::string& text) {
      std::lock_guard lock(details_mutex);
      details.push_back(text);
    };
    desktop = session->ConnectAsUser(options, error);
    ASSERT_NE(desktop, nullptr) << error;
    sink = std::make_unique<PressNotingSink>(*observer);
    platform::desktop::SetDesktopBackend(desktop.get());
    platform::SetEventSink(sink.get());
  }
  void TearDown() override {
    platform::SetEventSink(nullptr);
    ButtonDeviceTest::TearDown();  // puts the simulated desktop back first
    desktop.reset();
    sink.reset();
    observer.reset();
    session.reset();
  }

  void Click(int index) {
    Press(index);
    Release(index);
  }
  std::vector<platform::gnome::ShellWindow> Windows() { return observer->Windows(); }
  // The window with this title and app id, once the Shell shows it: placed, with a size (a
  // window listed before its first frame is drawn would take the focus from an earlier one when
  // it comes).
  std::optional<platform::gnome::ShellWindow> AwaitWindow(const std::string& app_id,
                                                          const std::string& title) {
    std::optional<platform::gnome::ShellWindow> found;
    Eventually([&] {
      for (const platform::gnome::ShellWindow& window : Windows()) {
        if (window.wm_class == app_id && window.title == title && window.content.width > 0 &&
            window.content.height > 0 && std::none_of(seen_.begin(), seen_.end(), [&](uint32_t id) {
              return id == window.id;
            })) {
          found = window;
        }
      }
      return found.has_value();
    });
    if (found) seen_.push_back(found->id);
    return found;
  }
  bool Minimized(uint32_t id) {
    const std::optional<platform::gnome::ShellWindow> window =
        platform::gnome::WindowWithId(Windows(), id);
    return window && window->minimized;
  }
  // Gives the window the focus, as the user would (clicking again when a window drawn late took
  // it), and waits for it.
  bool Focus(uint32_t id) {
    const auto focused = [&] {
      const auto window = platform::gnome::WindowWithId(Windows(), id);
      return window && window->focused;
    };
    for (int attempt = 0; attempt < 3; ++attempt) {
      if (observer->Activate(id) && observer->WaitUntil(std::chrono::milliseconds(2000), focused)) {
        return true;
      }
    }
    return false;
  }
  // What the desktop said about browser commands, for a failure's message.
  std::string Details() {
    std::lock_guard lock(details_mutex);
    std::string text;
    for (const std::string& detail : details) text += detail + "\n";
    return text;
  }

  std::unique_ptr<GnomeSession> session;
  std::unique_ptr<platform::gnome::ShellBridge> observer;
  std::unique_ptr<platform::gnome::GnomeDesktop> desktop;
  std::unique_ptr<PressNotingSink> sink;
  std::mutex details_mutex;
  std::vector<std::string> details;

 private:
  std::vector<uint32_t> seen_;  // windows AwaitWindow has found, so that equal ones count apart
};

}  // namespace gnome_testing
