/*
 * Turns each request into a blocking sd-bus method call and unpacks the reply into plain structs.
 * Open proves the extension answers before a bridge exists; from then on requests go through Call,
 * which hands failures to Failed. That function separates one refused request from the loss of the
 * bus or extension, and a loss sets lost_ for good, after which Call makes no more calls.
 * WaitUntil combines such calls with the Changed signal subscribed to in the constructor, sleeping
 * on the bus between checks.
 */
#include "platform/gnome/ShellBridge.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include <fmt/format.h>
#include <systemd/sd-bus.h>

#include "platform/SessionBus.h"

namespace platform::gnome {
namespace {

constexpr const char* kInterface = "org.scrollwick.GnomeShell1";

// Names of the errors that say the extension is not there (any more): nobody owns its name, or
// whoever does exports no such object or interface.
bool IsAbsent(const char* name) {
  // A failure may carry no error name; that alone does not count as the extension being absent.
  if (name == nullptr) return false;
  for (const char* absent :
       {SD_BUS_ERROR_SERVICE_UNKNOWN, SD_BUS_ERROR_NAME_HAS_NO_OWNER, SD_BUS_ERROR_UNKNOWN_OBJECT,
        SD_BUS_ERROR_UNKNOWN_INTERFACE, SD_BUS_ERROR_UNKNOWN_METHOD}) {
    if (std::strcmp(name, absent) == 0) return true;
  }
  return false;
}

// sd-bus reports failures as negative errno values, hence the minus signs.
bool IsDisconnected(int result) {
  return result == -ECONNRESET || result == -ENOTCONN || result == -EPIPE || result == -ESHUTDOWN;
}

int OnChanged(sd_bus_message*, void*, sd_bus_error*) {
  // Waking WaitUntil is all it is for: it asks again.
  return 0;
}

sd_bus* Connect(const std::string& address, std::string& error) {
  int result = 0;
  if (sd_bus* bus = platform::OpenSessionBus(address, result)) return bus;
  error =
      fmt::format("cannot reach the session bus{}: {}",
                  address.empty() ? "" : fmt::format(" at {}", address), std::strerror(-result));
  return nullptr;
}

}  // namespace

std::unique_ptr<ShellBridge> ShellBridge::Open(const std::string& address, LostHandler lost,
                                               std::string& error) {
  sd_bus* bus = Connect(address, error);
  if (bus == nullptr) return nullptr;
  sd_bus_error call_error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  // Only whether the call succeeds matters here, so the reply's contents are dropped unread.
  const int result = sd_bus_call_method(bus, kShellBusName, kShellObjectPath, kInterface,
                                        "GetWorkspaces", &call_error, &reply, "");
  sd_bus_message_unref(reply);
  if (result >= 0) {
    sd_bus_error_free(&call_error);
    return std::unique_ptr<ShellBridge>(new ShellBridge(bus, std::move(lost)));
  }
  if (IsAbsent(call_error.name)) {
    error = fmt::format(
        "GNOME Shell's scrollwick extension is not on the session bus: enable it with "
        "`gnome-extensions enable {}` (on Wayland, log out and back in once after installing it)",
        kExtensionId);
  } else {
    error =
        fmt::format("GNOME Shell's scrollwick extension did not answer: {}",
                    call_error.message != nullptr ? call_error.message : std::strerror(-result));
  }
  sd_bus_error_free(&call_error);
  // The connection belongs to this function until a ShellBridge takes it over, so the failure path
  // has to close it.
  sd_bus_flush_close_unref(bus);
  return nullptr;
}

ShellBridge::ShellBridge(sd_bus* bus, LostHandler lost) : bus_(bus), on_lost_(std::move(lost)) {
  // Any sender: the bus checks a well-known name, sd-bus itself could only compare unique ones.
  sd_bus_match_signal(bus_, &changes_, nullptr, kShellObjectPath, kInterface, "Changed", OnChanged,
                      nullptr);
}

ShellBridge::~ShellBridge() {
  sd_bus_slot_unref(changes_);
  sd_bus_flush_close_unref(bus_);
}

// The values after `types` must match its letters in number and width, as the compiler cannot
// check them: "u" reads a uint32_t, "i" an int32_t, and "" reads none.
sd_bus_message* ShellBridge::Call(const char* method, const char* types, ...) {
  if (lost_) return nullptr;
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  va_list arguments;
  va_start(arguments, types);
  const int result = sd_bus_call_methodv(bus_, kShellBusName, kShellObjectPath, kInterface, method,
                                         &error, &reply, types, arguments);
  va_end(arguments);
  if (result < 0) {
    // Must come before sd_bus_error_free, because error.name points into `error`.
    Failed(result, error.name);
    sd_bus_message_unref(reply);
    reply = nullptr;
  }
  sd_bus_error_free(&error);
  return reply;
}

void ShellBridge::Failed(int result, const char* name) {
  std::string why;
  if (IsDisconnected(result) || sd_bus_is_open(bus_) <= 0) {
    why = "GNOME Shell's session bus went away";
  } else if (IsAbsent(name)) {
    why = "GNOME Shell's scrollwick extension left the session bus";
  } else {
    // A window gone or a workspace past the last: that request alone failed.
    return;
  }
  // Set before the handler runs. Call returns early from now on, so Failed is not reached again
  // and the handler hears of the loss once.
  lost_ = true;
  if (on_lost_) on_lost_(why);
}

std::vector<ShellWindow> ShellBridge::Windows() {
  std::vector<ShellWindow> windows;
  sd_bus_message* reply = Call("ListWindows", "");
  if (reply == nullptr) return windows;
  // The letters follow the order of the read below: id, pid, class, title, four content numbers,
  // minimized, focused, workspace.
  int result = sd_bus_message_enter_container(reply, 'a', "(uissiiiibbi)");
  while (result > 0) {
    ShellWindow window;
    const char* wm_class = nullptr;
    const char* title = nullptr;
    // sd-bus stores a D-Bus boolean in an int, so the two flags cannot be read straight into the
    // struct's bool fields.
    int pid = 0, minimized = 0, focused = 0;
    result = sd_bus_message_read(reply, "(uissiiiibbi)", &window.id, &pid, &wm_class, &title,
                                 &window.content.x, &window.content.y, &window.content.width,
                                 &window.content.height, &minimized, &focused, &window.workspace);
    // 0 marks the end of the array and a negative result a reply that does not parse; either way
    // the windows read so far are returned.
    if (result <= 0) break;
    window.pid = static_cast<pid_t>(pid);
    // Both strings are owned by the reply, so they are copied before it is unreferenced.
    window.wm_class = wm_class;
    window.title = title;
    window.minimized = minimized != 0;
    window.focused = focused != 0;
    windows.push_back(std::move(window));
  }
  sd_bus_message_unref(reply);
  return windows;
}

std::optional<ShellWorkspaces> ShellBridge::Workspaces() {
  sd_bus_message* reply = Call("GetWorkspaces", "");
  if (reply == nullptr) return std::nullopt;
  ShellWorkspaces workspaces;
  const int result = sd_bus_message_read(reply, "ii", &workspaces.active, &workspaces.count);
  sd_bus_message_unref(reply);
  // A reply that cannot be read counts as no answer, rather than as the struct's default of
  // workspace 0 of 1.
  if (result <= 0) return std::nullopt;
  return workspaces;
}

// True means the extension took the request, not that the window has the focus yet; a caller that
// needs the focus has to wait for it.
bool ShellBridge::Activate(uint32_t id) {
  sd_bus_message* reply = Call("Activate", "u", id);
  sd_bus_message_unref(reply);
  return reply != nullptr;
}

bool ShellBridge::Minimize(uint32_t id) {
  sd_bus_message* reply = Call("Minimize", "u", id);
  sd_bus_message_unref(reply);
  return reply != nullptr;
}

bool ShellBridge::ActivateWorkspace(int32_t index) {
  sd_bus_message* reply = Call("ActivateWorkspace", "i", index);
  sd_bus_message_unref(reply);
  return reply != nullptr;
}

bool ShellBridge::WaitUntil(std::chrono::milliseconds timeout, const std::function<bool()>& done) {
  // Fixed once, so a stream of signals cannot stretch the wait beyond the timeout.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Checked before any waiting, so a condition that already holds succeeds even with a timeout of
  // 0.
  while (!done()) {
    // `done` usually calls the bridge and may itself discover the loss, so this is tested after
    // it.
    if (lost_) return false;
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // Returns at once while signals are queued (a call read them in passing); they are taken
    // below, so each wakes one check.
    if (sd_bus_wait(bus_, static_cast<uint64_t>(left.count())) < 0) return done();
    // sd_bus_process handles at most one message per call and returns 0 when none is left. Three
    // signals already queued are thus drained here and lead to a single new check.
    while (sd_bus_process(bus_, nullptr) > 0) {
    }
  }
  return true;
}

}  // namespace platform::gnome
