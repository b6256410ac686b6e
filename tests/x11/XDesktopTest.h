// A test on its own X session with openbox: a test client for windows and the desktop under test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "TestClient.h"
#include "XSession.h"
#include "platform/x11/X11Desktop.h"

namespace x11_testing {

class XDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(session.display().empty()) << session.error();
    client = std::make_unique<TestClient>(session.display());
    std::string error;
    desktop = platform::x11::X11Desktop::Open({session.display(), {}, kEventLimit}, error);
    ASSERT_NE(desktop, nullptr) << error;
  }

  bool Hidden(Window window) { return client->ewmh().IsHidden(window); }

  XSession session{XSession::Manager::kOpenbox};
  std::unique_ptr<TestClient> client;
  std::unique_ptr<platform::x11::X11Desktop> desktop;
};

}  // namespace x11_testing
