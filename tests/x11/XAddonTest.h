// The add-on's own buttons against a private X session with openbox: a device whose buttons a
// test assigns, the X11 desktop installed as the platform's desktop, and a test client for
// windows. Launches and shell commands run for real.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "TestClient.h"
#include "XSession.h"
#include "platform/control/Backends.h"
#include "platform/x11/X11Desktop.h"
#include "support/DesktopTest.h"

namespace x11_testing {

class XAddonTest : public testing_support::ButtonDeviceTest {
 protected:
  void SetUp() override {
    ButtonDeviceTest::SetUp();
    ASSERT_FALSE(session.display().empty()) << session.error();
    client = std::make_unique<TestClient>(session.display());
    std::string error;
    desktop = platform::x11::X11Desktop::Open({session.display(), {}, kEventLimit}, error);
    ASSERT_NE(desktop, nullptr) << error;
    platform::desktop::SetDesktopBackend(desktop.get());
  }
  void TearDown() override {
    ButtonDeviceTest::TearDown();  // puts the simulated desktop back first
    desktop.reset();
  }

  // A button press and its release.
  void Click(int index) {
    Press(index);
    Release(index);
  }
  bool Hidden(Window window) { return client->ewmh().IsHidden(window); }

  XSession session{XSession::Manager::kOpenbox};
  std::unique_ptr<TestClient> client;
  std::unique_ptr<platform::x11::X11Desktop> desktop;
};

}  // namespace x11_testing
