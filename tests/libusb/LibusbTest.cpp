/*
 * Builds a test's world in layers, mocked bus, then libusb backend, then add-on, and takes it down
 * in reverse. StartBackend puts the backend in effect, so it comes before StartAddOn. Reports then
 * enter through Send, and their effects are read back from the recorder's trace.
 */
#include "libusb/LibusbTest.h"
#include "platform/control/Backends.h"

namespace testing_support {

void LibusbTest::SetUp() {
  PlatformTest::SetUp();
  // umockdev's testbed has to exist before libusb starts, and outlive it.
  mock = std::make_unique<usb_mock::MockUsbBus>();
  fixture = usb_mock::ReadRecords(usb_mock::WheelMouseFixturePath());
  // A failure here skips the test body but not TearDown, which copes because resetting an empty
  // pointer does nothing.
  ASSERT_EQ(fixture.size(), 2u);
  mock->Plug(fixture[0]);
}

void LibusbTest::TearDown() {
  addon.reset();
  // Puts the base fixture's bus back first, so the raw pointer set by StartBackend never outlives
  // the backend.
  platform::usb::SetBackend(&bus);
  backend.reset();
  mock.reset();
  PlatformTest::TearDown();
}

usb_mock::MockUsbDevice& LibusbTest::PlugFixtureMouse() {
  return mock->Plug(fixture[1]);
}

usb_mock::MockUsbDevice& LibusbTest::Plug(const usb_mock::DeviceSpec& spec) {
  return mock->Plug(usb_mock::MakeRecord(spec));
}

usb_mock::MockUsbDevice& LibusbTest::Plug(usb_mock::DeviceRecord record) {
  return mock->Plug(std::move(record));
}

void LibusbTest::StartBackend() {
  backend = std::make_unique<platform::usb::LibusbBackend>();
  // On failure this returns before SetBackend, leaving the earlier backend in effect.
  ASSERT_EQ(backend->InitCheck(), B_OK) << backend->InitError();
  platform::usb::SetBackend(backend.get());
}

void LibusbTest::StartAddOn() {
  addon = std::make_unique<IntelliMouseUSBInputDevice>();
  ASSERT_EQ(addon->Start(kDeviceName, nullptr), B_OK);
}

void LibusbTest::StopAddOn() {
  ASSERT_EQ(addon->Stop(kDeviceName, nullptr), B_OK);
}

void LibusbTest::Send(usb_mock::MockUsbDevice& mouse, std::vector<uint8_t> report) {
  mouse.QueueReport(std::move(report));
  ASSERT_TRUE(mouse.WaitForReader()) << "the reader did not come back for the next report";
}

std::vector<std::string> LibusbTest::Events() const {
  return recorder.Lines("event");
}

std::string BackendName(const usb_mock::MockUsbDevice& device) {
  // "/dev/bus/usb/001/002" becomes "001/002"; the prefix is cut by length, unchecked.
  return device.Record().node.substr(std::string("/dev/bus/usb/").size());
}

}  // namespace testing_support
