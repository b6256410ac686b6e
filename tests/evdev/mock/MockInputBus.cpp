#include "evdev/mock/MockInputBus.h"

#include <umockdev.h>

#include <stdexcept>

namespace evdev_mock {
namespace {

void Add(UMockdevTestbed* testbed, const std::string& record) {
  GError* error = nullptr;
  if (!umockdev_testbed_add_from_string(testbed, record.c_str(), &error)) {
    std::string message = error != nullptr ? error->message : "unknown error";
    if (error != nullptr) g_error_free(error);
    throw std::runtime_error("cannot add a mocked input device: " + message);
  }
}

}  // namespace

MockInputBus::MockInputBus() : testbed_(umockdev_testbed_new()) {}

// The testbed goes first: it ends umockdev's worker thread, the only caller of the handlers.
MockInputBus::~MockInputBus() {
  g_object_unref(testbed_);
  devices_.clear();
}

MockInputDevice& MockInputBus::Plug(InputDeviceDescription description) {
  devices_.push_back(std::make_unique<MockInputDevice>(testbed_, description));
  for (const std::string& record : Records(description)) Add(testbed_, record);
  return *devices_.back();
}

void MockInputBus::Unplug(MockInputDevice& device) {
  // The kernel's node goes dead before udev tells of the removal.
  device.Disconnect();
  const std::string node = "/sys" + SysPath(device.Description());
  umockdev_testbed_uevent(testbed_, node.c_str(), "remove");
  umockdev_testbed_remove_device(testbed_, node.c_str());
  const std::string input = node.substr(0, node.rfind('/'));
  umockdev_testbed_uevent(testbed_, input.c_str(), "remove");
  umockdev_testbed_remove_device(testbed_, input.c_str());
}

}  // namespace evdev_mock
