/*
 * Wraps an sd-bus connection for the few calls the tools make. OpenSession is the way to get an
 * object, which owns the connection until its destructor closes it. Each method makes one blocking
 * call, treats a negative result as failure and puts a readable reason in the caller's error
 * string. What sd-bus allocates is copied into standard types and released before the method
 * returns.
 */
#include "mpris_bus.h"

#include <cstdlib>
#include <cstring>

#include <systemd/sd-bus.h>

namespace media_tool {
namespace {

constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";
constexpr const char* kPlayerInterface = "org.mpris.MediaPlayer2.Player";

// sd-bus's error, freed when it goes.
class BusError {
 public:
  // Freeing an error that was never set is harmless, so successful calls need no special case.
  ~BusError() { sd_bus_error_free(&error_); }
  sd_bus_error* get() { return &error_; }
  // The bus's message when there is one, else the errno's.
  std::string Describe(int result) const {
    // sd-bus returns errno values negated, hence -result. A failure on this side, such as a reply
    // of the wrong type, may leave no message and is described this way.
    return error_.message != nullptr ? error_.message : std::strerror(-result);
  }

 private:
  sd_bus_error error_ = SD_BUS_ERROR_NULL;
};

}  // namespace

std::unique_ptr<MprisBus> MprisBus::OpenSession(std::string& error) {
  sd_bus* bus = nullptr;
  int result = sd_bus_open_user(&bus);
  if (result >= 0) {
    // Set once on the connection, the limit covers the later calls too; sd-bus takes microseconds,
    // so 3 seconds becomes 3000000.
    result = sd_bus_set_method_call_timeout(
        bus, std::chrono::duration_cast<std::chrono::microseconds>(kCallTimeout).count());
  }
  if (result < 0) {
    // Reached with bus still null when opening failed, or with an open bus when setting the
    // timeout failed; the unref accepts both.
    sd_bus_unref(bus);
    error = std::string("cannot reach the session bus: ") + std::strerror(-result);
    return nullptr;
  }
  // std::make_unique cannot reach the private constructor.
  return std::unique_ptr<MprisBus>(new MprisBus(bus));
}

MprisBus::~MprisBus() {
  // Flushing sends anything still queued before the connection closes.
  sd_bus_flush_close_unref(bus_);
}

std::optional<std::vector<std::string>> MprisBus::Names(std::string& error) {
  BusError bus_error;
  sd_bus_message* reply = nullptr;
  int result = sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                  "org.freedesktop.DBus", "ListNames", bus_error.get(), &reply, "");
  char** names = nullptr;
  // The array and its strings are allocated for the caller, so they outlive the reply released
  // next and must be freed below.
  if (result >= 0) result = sd_bus_message_read_strv(reply, &names);
  sd_bus_message_unref(reply);
  if (result < 0) {
    error = "cannot list the names on the session bus: " + bus_error.Describe(result);
    return std::nullopt;
  }
  std::vector<std::string> list;
  // A null pointer ends the array; a null array counts as an empty list.
  for (char** name = names; name != nullptr && *name != nullptr; ++name) {
    list.emplace_back(*name);
    std::free(*name);
  }
  std::free(names);
  return list;
}

std::optional<std::string> MprisBus::PlaybackStatus(const std::string& player, std::string& error) {
  BusError bus_error;
  char* status = nullptr;
  const int result = sd_bus_get_property_string(bus_, player.c_str(), kObjectPath, kPlayerInterface,
                                                "PlaybackStatus", bus_error.get(), &status);
  if (result < 0) {
    error = player + ": cannot read PlaybackStatus: " + bus_error.Describe(result);
    return std::nullopt;
  }
  // The string belongs to the caller, so it is copied and then freed.
  std::string text = status;
  std::free(status);
  return text;
}

bool MprisBus::Call(const std::string& player, const char* method, std::string& error) {
  BusError bus_error;
  // No reply is asked for because its contents do not matter, but the call still waits for the
  // answer, so a player's refusal shows in the result.
  const int result = sd_bus_call_method(bus_, player.c_str(), kObjectPath, kPlayerInterface, method,
                                        bus_error.get(), nullptr, "");
  if (result < 0) error = player + ": " + method + " failed: " + bus_error.Describe(result);
  return result >= 0;
}

std::optional<double> MprisBus::Volume(const std::string& player, std::string& error) {
  BusError bus_error;
  double volume = 0;
  // 'd' is the D-Bus code for a double and must match the type of the variable written to.
  const int result = sd_bus_get_property_trivial(
      bus_, player.c_str(), kObjectPath, kPlayerInterface, "Volume", bus_error.get(), 'd', &volume);
  if (result < 0) {
    error = player + ": cannot read Volume: " + bus_error.Describe(result);
    return std::nullopt;
  }
  return volume;
}

bool MprisBus::SetVolume(const std::string& player, double volume, std::string& error) {
  BusError bus_error;
  // The value goes through variable arguments, so it must really be a double to match "d".
  const int result = sd_bus_set_property(bus_, player.c_str(), kObjectPath, kPlayerInterface,
                                         "Volume", bus_error.get(), "d", volume);
  if (result < 0) error = player + ": cannot set Volume: " + bus_error.Describe(result);
  return result >= 0;
}

}  // namespace media_tool
