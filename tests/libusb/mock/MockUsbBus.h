// A mocked USB bus for libusb: one umockdev testbed with its devices, plugged and pulled out on a
// test's word.
//
// libusb's device monitor is process-wide, so a process has one bus at a time, made before the
// first libusb_init and kept until after the last libusb_exit.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "libusb/mock/DeviceRecord.h"
#include "libusb/mock/MockUsbDevice.h"

namespace usb_mock {

class MockUsbBus {
 public:
  MockUsbBus();
  ~MockUsbBus();
  MockUsbBus(const MockUsbBus&) = delete;
  MockUsbBus& operator=(const MockUsbBus&) = delete;

  // The device appears, and libusb hears of it as a hot-plug arrival if it watches.
  MockUsbDevice& Plug(DeviceRecord record);
  // The device is pulled out: its requests fail, the kernel's "remove" goes out, and it leaves
  // sysfs. Its node keeps answering (ENODEV) until libusb closes it.
  void Unplug(MockUsbDevice& device);

  MockUsbDevice& Device(const std::string& node);

 private:
  UMockdevTestbed* testbed_;
  std::vector<std::unique_ptr<MockUsbDevice>> devices_;  // pulled-out ones too
};

}  // namespace usb_mock
