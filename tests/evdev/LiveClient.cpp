/*
 * Drives the live D-Bus service from a test through one sd-bus connection. The constructor
 * connects, WaitForService waits for the service's name to be owned, and Subscribe adds the signal
 * matches. Signals are handled only while WaitUntil processes the bus; the handlers then append to
 * presses and changed, which its condition can look at. Property reads and method calls block for
 * their reply and return nothing, with a text in error, when they fail. The connection and these
 * records have no lock, so a client belongs to one thread at a time.
 */
#include "LiveClient.h"

#include <cerrno>
#include <cstring>

#include <systemd/sd-bus.h>

namespace live_testing {
namespace {

constexpr const char* kName = "org.scrollwick.Live1";
constexpr const char* kPath = "/org/scrollwick/Live1";
constexpr const char* kInterface = "org.scrollwick.Live1";

// Frees the error on every way out of the calling function, including the early returns.
class BusError {
 public:
  ~BusError() { sd_bus_error_free(&error_); }
  sd_bus_error* get() { return &error_; }
  // Takes the negative errno that sd-bus returned. The D-Bus error name and message are preferred
  // where they were filled in; otherwise the errno is turned positive for strerror.
  std::string Describe(int result) const {
    if (error_.name != nullptr)
      return std::string(error_.name) + ": " + (error_.message != nullptr ? error_.message : "");
    return std::strerror(-result);
  }

 private:
  sd_bus_error error_ = SD_BUS_ERROR_NULL;
};

// An array of structs read one by one; `read` returns what sd_bus_message_read does.
template <typename T>
std::optional<std::vector<T>> ReadArray(sd_bus_message* message, const char* contents,
                                        const std::function<int(T&)>& read, std::string& error) {
  std::vector<T> items;
  int result = sd_bus_message_enter_container(message, 'a', contents);
  // The reader returns a positive number for an element, 0 at the end of the array and a negative
  // errno on failure. An empty array thus ends at the first read and gives an empty vector, not a
  // missing one.
  while (result > 0) {
    T item;
    result = read(item);
    if (result > 0) items.push_back(std::move(item));
  }
  if (result >= 0) result = sd_bus_message_exit_container(message);
  // A failure part way drops the elements already read, so a caller never gets a partial list.
  if (result < 0) {
    error = std::string("unreadable reply: ") + std::strerror(-result);
    return std::nullopt;
  }
  return items;
}

// The returned function keeps the bare message pointer, so it may be used only while the caller
// still holds the reply.
std::function<int(Warning&)> WarningReader(sd_bus_message* message) {
  return [message](Warning& warning) {
    const char* text = nullptr;
    const int result =
        sd_bus_message_read(message, "(iis)", &std::get<0>(warning), &std::get<1>(warning), &text);
    // At the end of the array nothing was read and the text is still null, so it is taken only
    // after a positive result.
    if (result > 0) std::get<2>(warning) = text;
    return result;
  };
}

// The reply to a call or a property's Get, or null with `error`.
sd_bus_message* Property(sd_bus* bus, const char* name, const char* type, std::string& error) {
  BusError bus_error;
  sd_bus_message* reply = nullptr;
  // sd-bus checks the property's type and steps into its variant, so the reply is handed on with
  // the array next to be read.
  const int result =
      sd_bus_get_property(bus, kName, kPath, kInterface, name, bus_error.get(), &reply, type);
  if (result < 0) error = bus_error.Describe(result);
  // The caller owns a reply that is returned and has to unref it.
  return result < 0 ? nullptr : reply;
}

std::optional<std::vector<Warning>> CallWithText(sd_bus* bus, const char* method,
                                                 const std::string& text, std::string& error) {
  BusError bus_error;
  sd_bus_message* reply = nullptr;
  const int result = sd_bus_call_method(bus, kName, kPath, kInterface, method, bus_error.get(),
                                        &reply, "s", text.c_str());
  if (result < 0) {
    error = bus_error.Describe(result);
    return std::nullopt;
  }
  std::optional<std::vector<Warning>> warnings =
      ReadArray<Warning>(reply, "(iis)", WarningReader(reply), error);
  // Released only after ReadArray is done, because the strings it reads lie inside the reply.
  sd_bus_message_unref(reply);
  return warnings;
}

}  // namespace

// Each step runs only if those before it succeeded, and the first failure is kept in error_. The
// bus-client flag has to be set before the start, since it makes sd-bus register with the bus
// daemon.
LiveClient::LiveClient(const std::string& address) {
  int result = sd_bus_new(&bus_);
  if (result >= 0) result = sd_bus_set_address(bus_, address.c_str());
  if (result >= 0) result = sd_bus_set_bus_client(bus_, 1);
  if (result >= 0) result = sd_bus_start(bus_);
  if (result < 0) error_ = std::string("cannot connect: ") + std::strerror(-result);
}

LiveClient::~LiveClient() {
  // The slots go before the connection, so no handler is left holding a pointer to this object.
  // Null slots, as a failed Subscribe leaves them, are ignored by the unref.
  for (sd_bus_slot* slot : slots_) sd_bus_slot_unref(slot);
  sd_bus_flush_close_unref(bus_);
}

bool LiveClient::WaitForService() {
  sd_bus_slot* slot = nullptr;
  // Watched before it is asked for, so that a name taken in between is heard of.
  if (sd_bus_match_signal(bus_, &slot, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                          "org.freedesktop.DBus", "NameOwnerChanged", OnOwnerChanged, this) < 0) {
    return false;
  }
  slots_.push_back(slot);
  BusError bus_error;
  sd_bus_message* reply = nullptr;
  int there = 0;
  if (sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                         "org.freedesktop.DBus", "NameHasOwner", bus_error.get(), &reply, "s",
                         kName) >= 0) {
    sd_bus_message_read(reply, "b", &there);
  }
  sd_bus_message_unref(reply);
  // Keeps a true already set by OnOwnerChanged. If the question itself failed, there is still 0
  // and the wait relies on the signal alone.
  service_there_ = service_there_ || there != 0;
  return WaitUntil([this] { return service_there_; });
}

bool LiveClient::Subscribe() {
  sd_bus_slot* buttons = nullptr;
  sd_bus_slot* properties = nullptr;
  // If the first match fails the second is not tried and its slot stays null; both are stored
  // either way, so the destructor releases whatever was made.
  const bool subscribed =
      sd_bus_match_signal(bus_, &buttons, kName, kPath, kInterface, "ButtonChanged",
                          OnButtonChanged, this) >= 0 &&
      sd_bus_match_signal(bus_, &properties, kName, kPath, "org.freedesktop.DBus.Properties",
                          "PropertiesChanged", OnPropertiesChanged, this) >= 0;
  slots_.push_back(buttons);
  slots_.push_back(properties);
  return subscribed;
}

// Handles everything already received before testing the condition, so even a bound of zero gives
// it one look at the current state. The deadline is fixed at the start, so unrelated traffic does
// not extend it: with a bound of 5000 ms and 1200 ms gone, the next wait gets 3,800,000
// microseconds.
bool LiveClient::WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    int result;
    do {
      result = sd_bus_process(bus_, nullptr);
    } while (result > 0);
    if (result < 0) return false;
    if (done()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    if (sd_bus_wait(bus_, left.count()) < 0) return false;
  }
}

int LiveClient::OnButtonChanged(sd_bus_message* message, void* self, sd_bus_error*) {
  Press press;
  const char* mouse = nullptr;
  const char* action = nullptr;
  // An int and not a bool, because sd-bus writes a D-Bus boolean as an int.
  int pressed = 0;
  if (sd_bus_message_read(message, "sibis", &mouse, &press.button, &pressed, &press.code, &action) >
      0) {
    press.mouse = mouse;
    press.pressed = pressed != 0;
    press.action = action;
    static_cast<LiveClient*>(self)->presses.push_back(press);
  }
  // Zero lets sd-bus go on to other handlers; a signal that could not be read is dropped without
  // ending WaitUntil.
  return 0;
}

// Records only the names of changed properties; a test that wants a value reads the property. The
// interface name is read merely to get past it to the dictionary.
int LiveClient::OnPropertiesChanged(sd_bus_message* message, void* self, sd_bus_error*) {
  const char* interface = nullptr;
  if (sd_bus_message_read(message, "s", &interface) <= 0) return 0;
  if (sd_bus_message_enter_container(message, 'a', "{sv}") <= 0) return 0;
  while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
    const char* name = nullptr;
    if (sd_bus_message_read(message, "s", &name) <= 0) break;
    static_cast<LiveClient*>(self)->changed.push_back(name);
    // The value has to be stepped over, since sd-bus refuses to leave an entry that is not read to
    // its end.
    sd_bus_message_skip(message, "v");
    sd_bus_message_exit_container(message);
  }
  return 0;
}

int LiveClient::OnOwnerChanged(sd_bus_message* message, void* self, sd_bus_error*) {
  const char* name = nullptr;
  const char* before = nullptr;
  const char* after = nullptr;
  // The match covers every name on the bus, so the name is compared here. An empty new owner means
  // the name was given up, which does not clear the flag.
  if (sd_bus_message_read(message, "sss", &name, &before, &after) > 0 &&
      std::strcmp(name, kName) == 0 && *after != '\0') {
    static_cast<LiveClient*>(self)->service_there_ = true;
  }
  return 0;
}

std::optional<std::vector<Button>> LiveClient::Buttons(std::string& error) {
  sd_bus_message* reply = Property(bus_, "Buttons", "a(iiss)", error);
  if (reply == nullptr) return std::nullopt;
  std::optional<std::vector<Button>> buttons = ReadArray<Button>(
      reply, "(iiss)",
      [reply](Button& button) {
        const char* words = nullptr;
        const char* text = nullptr;
        const int result = sd_bus_message_read(reply, "(iiss)", &std::get<0>(button),
                                               &std::get<1>(button), &words, &text);
        // The new value is built from the two integers already read into button before it replaces
        // them.
        if (result > 0) button = {std::get<0>(button), std::get<1>(button), words, text};
        return result;
      },
      error);
  sd_bus_message_unref(reply);
  return buttons;
}

std::optional<std::vector<Warning>> LiveClient::Warnings(std::string& error) {
  sd_bus_message* reply = Property(bus_, "Warnings", "a(iis)", error);
  if (reply == nullptr) return std::nullopt;
  std::optional<std::vector<Warning>> warnings =
      ReadArray<Warning>(reply, "(iis)", WarningReader(reply), error);
  sd_bus_message_unref(reply);
  return warnings;
}

std::optional<std::vector<Mouse>> LiveClient::Mice(std::string& error) {
  sd_bus_message* reply = Property(bus_, "Mice", "a(sqqsbs)", error);
  if (reply == nullptr) return std::nullopt;
  std::optional<std::vector<Mouse>> mice = ReadArray<Mouse>(
      reply, "(sqqsbs)",
      [reply](Mouse& mouse) {
        const char* name = nullptr;
        const char* node = nullptr;
        const char* verdict = nullptr;
        // sd_bus_message_read writes through untyped pointers, so each variable must have the
        // width of its signature letter: q is 16 bits, and b a whole int.
        uint16_t vendor = 0;
        uint16_t product = 0;
        int taken = 0;
        const int result = sd_bus_message_read(reply, "(sqqsbs)", &name, &vendor, &product, &node,
                                               &taken, &verdict);
        if (result > 0) mouse = {name, vendor, product, node, taken != 0, verdict};
        return result;
      },
      error);
  sd_bus_message_unref(reply);
  return mice;
}

std::optional<std::vector<Warning>> LiveClient::Validate(const std::string& text,
                                                         std::string& error) {
  return CallWithText(bus_, "Validate", text, error);
}

// As with Validate, an empty list means the service answered without warnings, while no list means
// the call or its reply failed.
std::optional<std::vector<Warning>> LiveClient::Apply(const std::string& text, std::string& error) {
  return CallWithText(bus_, "Apply", text, error);
}

std::optional<std::string> LiveClient::Introspect(std::string& error) {
  BusError bus_error;
  sd_bus_message* reply = nullptr;
  int result = sd_bus_call_method(bus_, kName, kPath, "org.freedesktop.DBus.Introspectable",
                                  "Introspect", bus_error.get(), &reply, "");
  const char* xml = nullptr;
  if (result >= 0) result = sd_bus_message_read(reply, "s", &xml);
  std::optional<std::string> text;
  if (result >= 0) {
    // Copied before the unref below, as the XML text belongs to the reply.
    text = xml;
  } else {
    error = bus_error.Describe(result);
  }
  sd_bus_message_unref(reply);
  return text;
}

}  // namespace live_testing
