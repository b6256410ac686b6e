#include "support/AddonTest.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/InputServerDevice.h"

namespace testing_support {

void AddonTest::TearDown() {
  device.reset();
  PlatformTest::TearDown();
}

void AddonTest::StartDevice() {
  device = std::make_unique<IntelliMouseUSBInputDevice>();
  device->Start(nullptr, nullptr);
  ASSERT_TRUE(bus.WaitAllHandled());
}

void AddonTest::PlugMouse(const std::string& name, uint16 vendor_id) {
  ASSERT_TRUE(bus.Plug(platform::usb::WheelMouse(name, vendor_id))) << name;
}

void AddonTest::Report(const std::string& name, std::vector<uint8> bytes) {
  ASSERT_TRUE(bus.QueueReport(name, std::move(bytes))) << name;
}

std::string Summarize(const BMessage& message) {
  int32 a = 0, b = 0;
  float delta = 0;
  int8 byte = 0;
  switch (message.what) {
    case B_MOUSE_MOVED:
      message.FindInt32("x", &a);
      message.FindInt32("y", &b);
      return fmt::format("move {} {}", a, b);
    case B_MOUSE_WHEEL_CHANGED:
      if (message.FindFloat("be:wheel_delta_y", &delta) != B_OK) {
        message.FindFloat("be:wheel_delta_x", &delta);
        return fmt::format("hwheel {}", delta);
      }
      return fmt::format("wheel {}", delta);
    case B_MOUSE_DOWN:
      message.FindInt32("buttons", &a);
      message.FindInt32("clicks", &b);
      return fmt::format("down {} {}", a, b);
    case B_MOUSE_UP:
      message.FindInt32("buttons", &a);
      return fmt::format("up {}", a);
    case B_KEY_DOWN:
      message.FindInt8("byte", &byte);
      return fmt::format("key {}", static_cast<char>(byte));
    default:
      return WhatToString(message.what);
  }
}

std::vector<std::string> AddonTest::EventSummaries() const {
  std::vector<std::string> summaries;
  for (const BMessage& message : recorder.Messages()) summaries.push_back(Summarize(message));
  return summaries;
}

std::vector<std::string> AddonTest::ThreadLines() const {
  std::vector<std::string> lines;
  for (const std::string& line : recorder.Lines("thread")) {
    // "thread+ NAME PRIORITY" or "thread- NAME"
    if (line.starts_with("thread+ ")) {
      lines.push_back("+" + line.substr(8, line.rfind(' ') - 8));
    } else {
      lines.push_back("-" + line.substr(8));
    }
  }
  return lines;
}

}  // namespace testing_support
