/*
 * Reads and switches KWin's virtual desktops and drives its scripting, with blocking sd-bus calls
 * on one connection that the object owns. Open makes the connection and records who holds KWin's
 * bus name at that moment; the destructor closes it. A script is loaded first, and the number
 * LoadScript returns is what RunScript turns into an object path, while UnloadScript and
 * IsScriptLoaded go by the name given at loading. The calls after Open each hold the mutex
 * throughout, because an sd_bus connection must not be used by two threads at once.
 */
#include "KwinCalls.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <fmt/format.h>
#include <systemd/sd-bus.h>

#include "platform/SessionBus.h"

namespace platform::kde {
namespace {

constexpr const char* kKwin = "org.kde.KWin";
constexpr const char* kDesktops = "/VirtualDesktopManager";
constexpr const char* kDesktopsInterface = "org.kde.KWin.VirtualDesktopManager";
constexpr const char* kScripting = "/Scripting";
constexpr const char* kScriptingInterface = "org.kde.kwin.Scripting";

// Prefers the message that came with the D-Bus error. Without one, the negative errno that sd-bus
// returned is negated for strerror.
std::string ErrorText(const sd_bus_error& error, int result) {
  if (error.message != nullptr) return error.message;
  return std::strerror(-result);
}

}  // namespace

sd_bus* ConnectSessionBus(const std::string& address, std::string& error) {
  int result = 0;
  sd_bus* bus = platform::OpenSessionBus(address, result);
  if (bus == nullptr) {
    error = fmt::format("cannot connect to the session bus ({})", std::strerror(-result));
  }
  return bus;
}

std::unique_ptr<KwinCalls> KwinCalls::Open(const std::string& address, std::string& error) {
  sd_bus* bus = ConnectSessionBus(address, error);
  if (bus == nullptr) return nullptr;
  // From here the object owns the connection, so the failure return below closes it as well.
  std::unique_ptr<KwinCalls> calls(new KwinCalls(bus));
  sd_bus_creds* creds = nullptr;
  // Each later step runs only if the one before succeeded, so `result` keeps the first failure for
  // the message.
  int result =
      sd_bus_get_name_creds(bus, kKwin, SD_BUS_CREDS_UNIQUE_NAME | SD_BUS_CREDS_EUID, &creds);
  const char* unique = nullptr;
  if (result >= 0) result = sd_bus_creds_get_unique_name(creds, &unique);
  // Copied before the unref below, because `unique` points into memory that belongs to `creds`.
  if (result >= 0) calls->kwin_name_ = unique;
  if (result >= 0) result = sd_bus_creds_get_euid(creds, &calls->kwin_user_);
  sd_bus_creds_unref(creds);
  if (result < 0) {
    error = fmt::format("{} is not on it ({})", kKwin, std::strerror(-result));
    return nullptr;
  }
  return calls;
}

KwinCalls::~KwinCalls() {
  // Flushing first sends out messages still queued before the connection closes.
  sd_bus_flush_close_unref(bus_);
}

// Reads an array of (position, id, name) structs and keeps the first two. Each read gives a
// positive result for a struct, 0 at the array's end and a negative one on failure, and the last
// two both end the loop.
std::vector<std::string> KwinCalls::Desktops() {
  std::lock_guard lock(mutex_);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  // The position comes first in the pair so that the sort orders by it: (1, "b") and (0, "a") come
  // out as "a", "b".
  std::vector<std::pair<uint32_t, std::string>> desktops;  // KWin's position, the id
  int result = sd_bus_get_property(bus_, kKwin, kDesktops, kDesktopsInterface, "desktops", &error,
                                   &reply, "a(uss)");
  if (result >= 0) result = sd_bus_message_enter_container(reply, 'a', "(uss)");
  while (result > 0) {
    uint32_t position = 0;
    const char* id = nullptr;
    const char* name = nullptr;
    result = sd_bus_message_read(reply, "(uss)", &position, &id, &name);
    // Makes its own copy of the id, since the pointer is only good until the reply is released.
    if (result > 0) desktops.emplace_back(position, id);
  }
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  // The order is KWin's positions, whatever order the array lists them in.
  std::sort(desktops.begin(), desktops.end());
  std::vector<std::string> ids;
  for (auto& [position, id] : desktops) ids.push_back(std::move(id));
  return ids;
}

std::optional<std::string> KwinCalls::CurrentDesktop() {
  std::lock_guard lock(mutex_);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  char* id = nullptr;
  const int result = sd_bus_get_property_string(bus_, kKwin, kDesktops, kDesktopsInterface,
                                                "current", &error, &id);
  sd_bus_error_free(&error);
  if (result < 0) return std::nullopt;
  // sd-bus allocates this string for the caller, so it is copied and then freed with free.
  std::string current(id);
  free(id);
  return current;
}

bool KwinCalls::ShowDesktop(const std::string& id) {
  std::lock_guard lock(mutex_);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  const int result = sd_bus_set_property(bus_, kKwin, kDesktops, kDesktopsInterface, "current",
                                         &error, "s", id.c_str());
  sd_bus_error_free(&error);
  return result >= 0;
}

// Failure shows in two ways: a negative `result` when the call or the reading of its reply fails,
// and a negative id in a reply that arrived properly. `why` is written only in these cases.
std::optional<int> KwinCalls::LoadScript(const std::string& file, const std::string& name,
                                         std::string& why) {
  std::lock_guard lock(mutex_);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int result = sd_bus_call_method(bus_, kKwin, kScripting, kScriptingInterface, "loadScript",
                                  &error, &reply, "ss", file.c_str(), name.c_str());
  int32_t id = -1;
  if (result >= 0) result = sd_bus_message_read(reply, "i", &id);
  if (result < 0)
    why = fmt::format("loadScript failed: {}", ErrorText(error, result));
  else if (id < 0)
    why = "KWin refused to load the script (loadScript answered -1)";
  sd_bus_message_unref(reply);
  // Comes after `why` is formatted, because ErrorText reads the message that this releases.
  sd_bus_error_free(&error);
  if (result < 0 || id < 0) return std::nullopt;
  return id;
}

bool KwinCalls::RunScript(int id, std::string& why) {
  std::lock_guard lock(mutex_);
  // For id 3 this tries /Scripting/Script3 first and, if that call fails, /3. When both fail,
  // `why` tells of the second attempt.
  const std::string path = fmt::format("/Scripting/Script{}", id);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  int result = sd_bus_call_method(bus_, kKwin, path.c_str(), "org.kde.kwin.Script", "run", &error,
                                  nullptr, "");
  if (result < 0) {
    // KWin 5.27 puts the script at /N; later versions under /Scripting.
    sd_bus_error_free(&error);
    // The free above also resets `error` to its empty state, which sd-bus expects of an error it
    // is to fill in.
    const std::string old_path = fmt::format("/{}", id);
    result = sd_bus_call_method(bus_, kKwin, old_path.c_str(), "org.kde.kwin.Script", "run", &error,
                                nullptr, "");
  }
  if (result < 0) why = fmt::format("running the script failed: {}", ErrorText(error, result));
  sd_bus_error_free(&error);
  return result >= 0;
}

bool KwinCalls::UnloadScript(const std::string& name) {
  std::lock_guard lock(mutex_);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int result = sd_bus_call_method(bus_, kKwin, kScripting, kScriptingInterface, "unloadScript",
                                  &error, &reply, "s", name.c_str());
  // An int and not a bool, because sd-bus stores a D-Bus boolean as an int and would write past a
  // smaller variable.
  int unloaded = 0;
  if (result >= 0) result = sd_bus_message_read(reply, "b", &unloaded);
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  return result >= 0 && unloaded;
}

// False means either that KWin said no or that the call failed; the caller cannot tell which.
bool KwinCalls::IsScriptLoaded(const std::string& name) {
  std::lock_guard lock(mutex_);
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  int result = sd_bus_call_method(bus_, kKwin, kScripting, kScriptingInterface, "isScriptLoaded",
                                  &error, &reply, "s", name.c_str());
  int loaded = 0;
  if (result >= 0) result = sd_bus_message_read(reply, "b", &loaded);
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  return result >= 0 && loaded;
}

}  // namespace platform::kde
