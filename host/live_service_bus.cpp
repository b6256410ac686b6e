/*
 * Serves one bus object whose handlers turn D-Bus calls into calls on a LiveService, and sends
 * that service's events as signals. kVtable ties each bus member to its handler, and sd-bus passes
 * the handlers the service pointer registered by AddObject. A handler checks the caller before
 * anything else, then reads or asks the service, and a negative return becomes the caller's error.
 * The property getters have two users: a client's Get, and sd-bus itself while
 * EmitPropertiesChanged collects the new values.
 */
#include "live_service_bus.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fmt/format.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include "bus_text.h"
#include "settings_check.h"

namespace live_bus {
namespace {

// The cast holds because AddObject registers a LiveService pointer and nothing else as userdata.
LiveService& ServiceOf(void* userdata) {
  return *static_cast<LiveService*>(userdata);
}

// The bus's policy may let other users reach the object (a bus opened to every user); what the
// object shows and does is only this user's business: texts it types, commands it runs.
int RefuseOthers(sd_bus_message* call, sd_bus_error* error) {
  // Stays null when the query fails; sd_bus_creds_unref accepts null, so one unref covers both
  // outcomes.
  sd_bus_creds* creds = nullptr;
  uid_t caller = 0;
  int result = sd_bus_query_sender_creds(call, SD_BUS_CREDS_EUID, &creds);
  if (result >= 0) result = sd_bus_creds_get_euid(creds, &caller);
  sd_bus_creds_unref(creds);
  // The result must be tested along with the user: after a failed lookup `caller` is still 0,
  // which would match a host running as root.
  if (result >= 0 && caller == geteuid()) return 0;
  // sd_bus_error_setf returns the negative errno for the error's name, which is what the handlers'
  // `refused < 0` tests rely on.
  return sd_bus_error_setf(error, SD_BUS_ERROR_ACCESS_DENIED,
                           "only user %u, who runs this input_server, may use its live service",
                           static_cast<unsigned>(geteuid()));
}

// A property is read by a Get call, which is checked as any other; PropertiesChanged, which the
// service sends itself, comes with no call.
int RefuseOtherReaders(sd_bus* bus, sd_bus_error* error) {
  sd_bus_message* call = sd_bus_get_current_message(bus);
  return call == nullptr ? 0 : RefuseOthers(call, error);
}

// Shared by the Warnings property and the Validate and Apply replies, so all three carry the same
// a(iis). An empty list still opens and closes the array, since the signature demands one. The
// first failure ends the loop and is returned.
int AppendWarnings(sd_bus_message* message, const std::vector<WarningView>& warnings) {
  int result = sd_bus_message_open_container(message, 'a', "(iis)");
  for (const WarningView& warning : warnings) {
    if (result < 0) break;
    result = sd_bus_message_append(message, "(iis)", warning.line, warning.button,
                                   warning.message.c_str());
  }
  return result < 0 ? result : sd_bus_message_close_container(message);
}

int GetMice(sd_bus* bus, const char*, const char*, const char*, sd_bus_message* reply,
            void* userdata, sd_bus_error* error) {
  if (const int refused = RefuseOtherReaders(bus, error); refused < 0) return refused;
  int result = sd_bus_message_open_container(reply, 'a', "(sqqsbs)");
  for (const WatchedMouse& mouse : ServiceOf(userdata).Mice()) {
    if (result < 0) break;
    // The arguments are variadic, so their types must follow the signature: `b` is read as an int,
    // hence the cast. The BusText temporaries live until the call returns, by which time sd-bus
    // has copied the strings into the reply.
    result = sd_bus_message_append(reply, "(sqqsbs)", BusText(mouse.name).c_str(), mouse.vendor_id,
                                   mouse.product_id, BusText(mouse.node).c_str(),
                                   static_cast<int>(mouse.taken), BusText(mouse.verdict).c_str());
  }
  return result < 0 ? result : sd_bus_message_close_container(reply);
}

int GetButtons(sd_bus* bus, const char*, const char*, const char*, sd_bus_message* reply,
               void* userdata, sd_bus_error* error) {
  if (const int refused = RefuseOtherReaders(bus, error); refused < 0) return refused;
  int result = sd_bus_message_open_container(reply, 'a', "(iiss)");
  // Settings() returns by value; binding the loop to its `buttons` member keeps the whole
  // temporary alive until the loop ends. Going through a function that returns a reference would
  // not.
  for (const ButtonView& button : ServiceOf(userdata).Settings().buttons) {
    if (result < 0) break;
    result = sd_bus_message_append(reply, "(iiss)", button.index, button.code, button.words.c_str(),
                                   button.text.c_str());
  }
  return result < 0 ? result : sd_bus_message_close_container(reply);
}

int GetWarnings(sd_bus* bus, const char*, const char*, const char*, sd_bus_message* reply,
                void* userdata, sd_bus_error* error) {
  if (const int refused = RefuseOtherReaders(bus, error); refused < 0) return refused;
  return AppendWarnings(reply, ServiceOf(userdata).Settings().warnings);
}

// Declared constant in kVtable, so clients may cache the value and no change is ever announced for
// it.
int GetSettingsPath(sd_bus* bus, const char*, const char*, const char*, sd_bus_message* reply,
                    void* userdata, sd_bus_error* error) {
  if (const int refused = RefuseOtherReaders(bus, error); refused < 0) return refused;
  return sd_bus_message_append(reply, "s", BusText(ServiceOf(userdata).SettingsPath()).c_str());
}

int Reload(sd_bus_message* call, void* userdata, sd_bus_error* error) {
  if (const int refused = RefuseOthers(call, error); refused < 0) return refused;
  std::string why;
  if (!ServiceOf(userdata).Reload(why)) {
    // The error takes its own copy of the message, so `why` may go out of scope on return.
    return sd_bus_error_set(error, SD_BUS_ERROR_FAILED, why.c_str());
  }
  return sd_bus_reply_method_return(call, "");
}

// The text of a Validate or Apply call, or a negative result with the error set.
int ReadText(sd_bus_message* call, const char*& text, sd_bus_error* error) {
  // `text` points into the message, not to a copy: it is valid only while `call` is.
  const int result = sd_bus_message_read(call, "s", &text);
  if (result < 0) return result;
  // Counted in bytes, not characters, and the limit itself is accepted: 262144 bytes pass, 262145
  // are refused.
  if (std::strlen(text) > LiveService::kLargestText) {
    return sd_bus_error_setf(error, SD_BUS_ERROR_INVALID_ARGS,
                             "the settings text is %zu bytes; at most %zu are taken",
                             std::strlen(text), LiveService::kLargestText);
  }
  return 0;
}

int ReplyWarnings(sd_bus_message* call, const std::vector<WarningView>& warnings) {
  // Null until the reply is made, and unref accepts null, so each failure can fall through to the
  // single unref below.
  sd_bus_message* reply = nullptr;
  int result = sd_bus_message_new_method_return(call, &reply);
  if (result >= 0) result = AppendWarnings(reply, warnings);
  if (result >= 0) result = sd_bus_send(nullptr, reply, nullptr);
  sd_bus_message_unref(reply);
  return result;
}

// Checks the text alone and never touches the service, so the settings in force stay as they are.
int Validate(sd_bus_message* call, void*, sd_bus_error* error) {
  if (const int refused = RefuseOthers(call, error); refused < 0) return refused;
  const char* text = nullptr;
  if (const int unread = ReadText(call, text, error); unread < 0) return unread;
  return ReplyWarnings(call, WarningsOf(settings_check::Check(text)));
}

int Apply(sd_bus_message* call, void* userdata, sd_bus_error* error) {
  if (const int refused = RefuseOthers(call, error); refused < 0) return refused;
  const char* text = nullptr;
  if (const int unread = ReadText(call, text, error); unread < 0) return unread;
  LiveService& service = ServiceOf(userdata);
  std::string why;
  if (!service.Apply(text, why)) return sd_bus_error_set(error, SD_BUS_ERROR_FAILED, why.c_str());
  // Taken from the service's view after Apply has succeeded, not from a check of the text as in
  // Validate.
  return ReplyWarnings(call, service.Settings().warnings);
}

// Methods are marked unprivileged so that sd-bus's own check, which lets root and holders of
// CAP_SYS_ADMIN in, gives way to RefuseOthers, which lets in only this user.
const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Mice", "a(sqqsbs)", GetMice, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("Buttons", "a(iiss)", GetButtons, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("Warnings", "a(iis)", GetWarnings, 0, SD_BUS_VTABLE_PROPERTY_EMITS_CHANGE),
    SD_BUS_PROPERTY("SettingsPath", "s", GetSettingsPath, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("Reload", "", "", Reload, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD_WITH_ARGS("Validate", SD_BUS_ARGS("s", text), SD_BUS_RESULT("a(iis)", warnings),
                            Validate, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD_WITH_ARGS("Apply", SD_BUS_ARGS("s", text), SD_BUS_RESULT("a(iis)", warnings),
                            Apply, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL_WITH_ARGS(
        "ButtonChanged", SD_BUS_ARGS("s", mouse, "i", button, "b", pressed, "i", code, "s", action),
        0),
    SD_BUS_VTABLE_END};

}  // namespace

// sd-bus keeps pointers to the vtable and the service, so both must outlive the slot; kVtable is
// static for that reason.
int AddObject(sd_bus* bus, LiveService& service, sd_bus_slot** slot) {
  return sd_bus_add_object_vtable(bus, slot, kPath, kInterface, kVtable, &service);
}

// "sibis" must match the arguments ButtonChanged declares in kVtable, in order: mouse, button,
// pressed, code, action.
int EmitButtonChanged(sd_bus* bus, const ButtonTransition& press) {
  return sd_bus_emit_signal(bus, kPath, kInterface, "ButtonChanged", "sibis",
                            BusText(press.mouse.data()).c_str(), press.button,
                            static_cast<int>(press.pressed), press.code,
                            settings_check::ActionWords(press.code).c_str());
}

// Call it once the service already holds the new state, because the values are read through the
// getters during the call. Mice and warnings changed, for example, gives the list "Mice",
// "Warnings", null.
int EmitPropertiesChanged(sd_bus* bus, bool mice, bool buttons, bool warnings) {
  std::vector<char*> names;
  if (mice) names.push_back(const_cast<char*>("Mice"));
  if (buttons) names.push_back(const_cast<char*>("Buttons"));
  if (warnings) names.push_back(const_cast<char*>("Warnings"));
  // Has to come before the terminating null is added, after which the list is never empty.
  if (names.empty()) return 0;
  names.push_back(nullptr);
  return sd_bus_emit_properties_changed_strv(bus, kPath, kInterface, names.data());
}

}  // namespace live_bus
