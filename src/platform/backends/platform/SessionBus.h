// A connection to the session bus through sd-bus: the user's own (found as sd-bus finds it, from
// DBUS_SESSION_BUS_ADDRESS or $XDG_RUNTIME_DIR/bus), or the one at a given address. Only code that
// links libsystemd includes it; each caller words its own error.
#pragma once

#include <systemd/sd-bus.h>

#include <string>

namespace platform {

// Empty `address`: the user's session bus. Null on failure, with `result` a negative errno.
inline sd_bus* OpenSessionBus(const std::string& address, int& result) {
  sd_bus* bus = nullptr;
  if (address.empty()) {
    result = sd_bus_open_user(&bus);
  } else {
    result = sd_bus_new(&bus);
    if (result >= 0) result = sd_bus_set_address(bus, address.c_str());
    if (result >= 0) result = sd_bus_set_bus_client(bus, 1);
    if (result >= 0) result = sd_bus_start(bus);
  }
  if (result >= 0) return bus;
  sd_bus_unref(bus);
  return nullptr;
}

}  // namespace platform
