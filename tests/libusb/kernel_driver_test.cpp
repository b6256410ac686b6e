// The desktop's own mouse support: an accepted mouse is taken from the kernel's HID driver only
// while it is read, and handed back however the reading ends.
#include <functional>
#include <memory>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "libusb/LibusbTest.h"

namespace {

using ::testing::ElementsAre;

struct ReleaseCase {
  const char* name;
  std::function<void(std::unique_ptr<IntelliMouseUSBInputDevice>&)> release;
};

void PrintTo(const ReleaseCase& c, std::ostream* out) {
  *out << c.name;
}

class KernelDriverTest : public testing_support::LibusbTest,
                         public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(KernelDriverTest, IsDetachedWhileReadAndGivenBackAfter) {
  usb_mock::MockUsbDevice& mouse = PlugFixtureMouse();
  StartBackend();
  // Until a reader needs it, the mouse stays with the kernel.
  ASSERT_EQ(mouse.KernelDriver(0), "usbhid");
  StartAddOn();
  ASSERT_TRUE(mouse.WaitForReader());
  EXPECT_EQ(mouse.KernelDriver(0), "");
  EXPECT_TRUE(mouse.IsClaimed(0));

  GetParam().release(addon);
  EXPECT_TRUE(mouse.WaitUntilClosed());
  EXPECT_EQ(mouse.KernelDriver(0), "usbhid");
  EXPECT_FALSE(mouse.IsClaimed(0));
  EXPECT_THAT(mouse.Calls(), ElementsAre("detach 0", "claim 0", "control 21 0b 0001 0000 0000",
                                         "discard 81", "discard 81", "release 0", "attach 0"));
}

INSTANTIATE_TEST_SUITE_P(
    Endings, KernelDriverTest,
    ::testing::Values(ReleaseCase{"Stop", [](auto& addon) { addon->Stop(kDeviceName, nullptr); }},
                      ReleaseCase{"ShuttingDown", [](auto& addon) { addon->SystemShuttingDown(); }},
                      // The destructor stops the roster itself.
                      ReleaseCase{"Destroyed", [](auto& addon) { addon.reset(); }}),
    [](const auto& info) { return info.param.name; });

using PulledOutTest = testing_support::LibusbTest;

TEST_F(PulledOutTest, AMousePulledOutIsClosedWithoutFuss) {
  usb_mock::MockUsbDevice& mouse = PlugFixtureMouse();
  StartBackend();
  StartAddOn();
  ASSERT_TRUE(mouse.WaitForReader());
  Unplug(mouse);
  ASSERT_TRUE(recorder.WaitForLines(R"(thread    end "USB intelliMouse #1")"));
  EXPECT_TRUE(mouse.WaitUntilClosed());
  // Nothing is left to give back to: the requests fail with ENODEV and are not even listed.
  EXPECT_THAT(mouse.Calls(), ElementsAre("detach 0", "claim 0", "control 21 0b 0001 0000 0000"));
}

}  // namespace
