#include "support/ScenarioReplay.h"

#include <sstream>

#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/control/Clock.h"

namespace testing_support {
namespace {

std::vector<std::string> Words(std::string line) {
  line = line.substr(0, line.find('#'));
  std::istringstream stream(line);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

}  // namespace

ScenarioReplay::~ScenarioReplay() {
  device_.reset();
}

bool ScenarioReplay::Run(const std::string& script) {
  std::istringstream lines(script);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    const std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    if (!RunLine(words)) {
      ADD_FAILURE() << "line " << number << " cannot be replayed: " << line;
      return false;
    }
  }
  return true;
}

bool ScenarioReplay::RunLine(const std::vector<std::string>& words) {
  const std::string& command = words[0];
  if (command == "load" && !device_) {
    device_ = std::make_unique<IntelliMouseUSBInputDevice>();
    return true;
  }
  if (command == "unload" && device_) {
    device_.reset();
    return true;
  }
  if (command == "start" && device_) return device_->Start(kDeviceName, nullptr) == B_OK;
  if (command == "stop" && device_) return device_->Stop(kDeviceName, nullptr) == B_OK;
  if (command == "advance" && words.size() == 2 && words[1].ends_with("us")) {
    platform::AdvanceVirtualClock(std::stoll(words[1]));
    return true;
  }
  if (command == "plug" && words.size() >= 2) return PlugLine(words);
  if (command == "unplug" && words.size() == 2) return bus_.Unplug(words[1]);
  if (command == "fail" && words.size() == 2) return bus_.QueueFailures(words[1], 1);
  if (command == "report" && words.size() >= 3 && words.size() <= 6) {
    std::vector<uint8> bytes;
    for (size_t i = 2; i < words.size(); ++i) {
      bytes.push_back(static_cast<uint8>(std::stoul(words[i], nullptr, 16)));
    }
    return bus_.QueueReport(words[1], bytes);
  }
  return false;
}

bool ScenarioReplay::PlugLine(const std::vector<std::string>& words) {
  platform::usb::SimulatedDevice device = platform::usb::WheelMouse(words[1]);
  auto& configurations = device.descriptor.configurations;
  for (size_t i = 2; i < words.size(); ++i) {
    const std::string& word = words[i];
    const size_t equals = word.find('=');
    if (equals == std::string::npos) return false;
    const std::string key = word.substr(0, equals);
    const std::string value = word.substr(equals + 1);
    auto& endpoint = configurations[0].interfaces[0].endpoints[0];
    if (key == "vendor") {
      device.descriptor.vendor_id = static_cast<uint16>(std::stoul(value, nullptr, 0));
    } else if (key == "init" && value == "fail") {
      device.open_fails = true;
    } else if (key == "config" && value == "none") {
      configurations.clear();
      break;
    } else if (key == "interface" && value == "none") {
      configurations[0].interfaces.clear();
      break;
    } else if (key == "endpoint" && value == "none") {
      configurations[0].interfaces[0].endpoints.clear();
      break;
    } else if (key == "type") {
      endpoint.attributes = value == "interrupt" ? platform::usb::kTransferTypeInterrupt
                                                 : platform::usb::kTransferTypeBulk;
    } else if (key == "dir") {
      endpoint.address = value == "in" ? 0x81 : 0x01;
    } else if (key == "packet") {
      endpoint.max_packet_size = static_cast<uint16>(std::stoul(value));
    } else {
      return false;
    }
  }
  return bus_.Plug(std::move(device));
}

}  // namespace testing_support
