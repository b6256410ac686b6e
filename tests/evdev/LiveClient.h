// A client of the live service for tests, on a bus of the test's own: its properties and methods
// read into plain values, and the signals it sends collected as they come. Every wait is bounded.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <systemd/sd-bus.h>

namespace live_testing {

struct Press {
  std::string mouse;
  int button = 0;
  bool pressed = false;
  int code = 0;
  std::string action;
  auto operator<=>(const Press&) const = default;
};

using Warning = std::tuple<int, int, std::string>;              // line, button, message
using Button = std::tuple<int, int, std::string, std::string>;  // index, code, words, text
using Mouse = std::tuple<std::string, int, int, std::string, bool, std::string>;

inline constexpr std::chrono::seconds kBusWait{10};

class LiveClient {
 public:
  explicit LiveClient(const std::string& address);
  ~LiveClient();
  // Empty once connected.
  const std::string& Error() const { return error_; }

  // Until the service has its name on the bus.
  bool WaitForService();
  // From here on ButtonChanged and PropertiesChanged are collected.
  bool Subscribe();
  // Until `done` holds, looked at again after each message.
  bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = kBusWait);

  std::vector<Press> presses;
  std::vector<std::string> changed;  // the properties PropertiesChanged named, in order

  // Each none, with the bus's error in `error`, when the call fails.
  std::optional<std::vector<Button>> Buttons(std::string& error);
  std::optional<std::vector<Warning>> Warnings(std::string& error);
  std::optional<std::vector<Mouse>> Mice(std::string& error);
  std::optional<std::vector<Warning>> Validate(const std::string& text, std::string& error);
  std::optional<std::vector<Warning>> Apply(const std::string& text, std::string& error);
  // The object's introspection data.
  std::optional<std::string> Introspect(std::string& error);

  LiveClient(const LiveClient&) = delete;
  LiveClient& operator=(const LiveClient&) = delete;

 private:
  static int OnButtonChanged(sd_bus_message* message, void* self, sd_bus_error*);
  static int OnPropertiesChanged(sd_bus_message* message, void* self, sd_bus_error*);
  static int OnOwnerChanged(sd_bus_message* message, void* self, sd_bus_error*);

  sd_bus* bus_ = nullptr;
  std::vector<sd_bus_slot*> slots_;
  std::string error_;
  bool service_there_ = false;
};

}  // namespace live_testing
