// A test's platform on a mocked USB bus driven through the libusb backend: the fixture's root hub
// always present, mice and other devices plugged in as the test says, and the add-on on top.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "intelliDriver/IntelliMouseUSBInputDevice.h"
#include "libusb/mock/MockUsbBus.h"
#include "platform/usb/libusb/LibusbBackend.h"
#include "support/PlatformTest.h"

namespace testing_support {

class LibusbTest : public PlatformTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The fixture file's wheel mouse, 045e:0040 at 001/002.
  usb_mock::MockUsbDevice& PlugFixtureMouse();
  usb_mock::MockUsbDevice& Plug(const usb_mock::DeviceSpec& spec);
  usb_mock::MockUsbDevice& Plug(usb_mock::DeviceRecord record);
  void Unplug(usb_mock::MockUsbDevice& device) { mock->Unplug(device); }

  // libusb starts here, after the devices present at the start have been plugged in.
  void StartBackend();
  // Makes the device object with the backend in effect and starts it.
  void StartAddOn();
  void StopAddOn();

  // Queues a report and waits until the reader has handled it and waits for the next.
  void Send(usb_mock::MockUsbDevice& mouse, std::vector<uint8_t> report);

  // The trace's event lines, in order.
  std::vector<std::string> Events() const;

  std::unique_ptr<usb_mock::MockUsbBus> mock;
  std::unique_ptr<platform::usb::LibusbBackend> backend;
  std::unique_ptr<IntelliMouseUSBInputDevice> addon;
  std::vector<usb_mock::DeviceRecord> fixture;  // the root hub, then the mouse
};

// The backend's name of a mocked device: "001/002".
std::string BackendName(const usb_mock::MockUsbDevice& device);

}  // namespace testing_support
