#include "libusb/mock/MockUsbBus.h"

#include <umockdev.h>

#include <stdexcept>

namespace usb_mock {

MockUsbBus::MockUsbBus() : testbed_(umockdev_testbed_new()) {}

// The testbed goes first: it ends umockdev's worker thread, the only caller of the devices' handlers.
MockUsbBus::~MockUsbBus() {
  g_object_unref(testbed_);
  devices_.clear();
}

MockUsbDevice& MockUsbBus::Plug(DeviceRecord record) {
  const std::string text = record.text;
  devices_.push_back(std::make_unique<MockUsbDevice>(testbed_, std::move(record)));
  GError* error = nullptr;
  if (!umockdev_testbed_add_from_string(testbed_, text.c_str(), &error)) {
    std::string message = error != nullptr ? error->message : "unknown error";
    if (error != nullptr) g_error_free(error);
    throw std::runtime_error("cannot add a mocked device: " + message);
  }
  return *devices_.back();
}

void MockUsbBus::Unplug(MockUsbDevice& device) {
  device.Disconnect();
  const std::string syspath = "/sys" + device.Record().syspath;
  // In the other order libusb would never hear of the removal.
  umockdev_testbed_uevent(testbed_, syspath.c_str(), "remove");
  umockdev_testbed_remove_device(testbed_, syspath.c_str());
}

MockUsbDevice& MockUsbBus::Device(const std::string& node) {
  for (auto it = devices_.rbegin(); it != devices_.rend(); ++it) {
    if ((*it)->Record().node == node) return **it;
  }
  throw std::out_of_range("no mocked device at " + node);
}

}  // namespace usb_mock
