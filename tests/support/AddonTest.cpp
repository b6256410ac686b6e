/*
 * Drives the input device through the simulated bus and spells out the trace lines expected of it,
 * so that a test can compare EventLines with what the builders below return.
 */
#include "support/AddonTest.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/InputServerDevice.h"
#include "trace/trace_format.h"

namespace testing_support {

void AddonTest::TearDown() {
  // Goes first, while the bus and recorder that PlatformTest::TearDown uninstalls are still in
  // place.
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

std::vector<std::string> AddonTest::EventLines() const {
  return recorder.Lines("event");
}

std::string MoveLine(int32 x, int32 y, int32 buttons, bigtime_t when) {
  // The text puts y before x: MoveLine(1, 0) ends in "buttons=0 y=0 x=1".
  return fmt::format("event     _MMV when={} buttons={} y={} x={}", when, buttons, y, x);
}

std::string WheelLine(float delta, bigtime_t when) {
  return fmt::format("event     _MWC when={} be:wheel_delta_y={}", when, trace::FloatText(delta));
}

std::string DownLine(int32 buttons, int32 clicks, bigtime_t when) {
  return fmt::format("event     _MDN when={} x=0 y=0 buttons={} clicks={}", when, buttons, clicks);
}

std::string UpLine(int32 buttons, bigtime_t when) {
  return fmt::format("event     _MUP when={} x=0 y=0 buttons={}", when, buttons);
}

std::string KeyLine(char byte, bigtime_t when) {
  // Through unsigned char, a byte of 0xE9 prints as 233; a signed char would give -23.
  const int code = static_cast<unsigned char>(byte);
  return fmt::format("event     _KYD when={} be:key_repeat=1 modifiers=0 byte={} raw_char={}", when,
                     code, code);
}

}  // namespace testing_support
