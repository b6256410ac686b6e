#include "platform/x11/ServerKeymap.h"

// xcb's XKB header names a field `explicit`, which C++ reserves; the name is only spelt here.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-x11.h>

#include <cstdlib>

namespace platform::x11 {

namespace {

struct Freed {
  void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using Reply = std::unique_ptr<T, Freed>;

struct KeymapDeleter {
  void operator()(xkb_keymap* keymap) const { xkb_keymap_unref(keymap); }
};

// Everything that makes the core keyboard's map another: a new keyboard behind it (a device
// switch, setxkbmap loading a map), a change of its symbols or types.
constexpr uint16_t kMapEvents =
    XCB_XKB_EVENT_TYPE_NEW_KEYBOARD_NOTIFY | XCB_XKB_EVENT_TYPE_MAP_NOTIFY;
constexpr uint16_t kAllNewKeyboardDetails =
    XCB_XKB_NKN_DETAIL_KEYCODES | XCB_XKB_NKN_DETAIL_GEOMETRY | XCB_XKB_NKN_DETAIL_DEVICE_ID;
constexpr uint16_t kAllMapParts = XCB_XKB_MAP_PART_KEY_TYPES | XCB_XKB_MAP_PART_KEY_SYMS |
                                  XCB_XKB_MAP_PART_MODIFIER_MAP |
                                  XCB_XKB_MAP_PART_EXPLICIT_COMPONENTS |
                                  XCB_XKB_MAP_PART_KEY_ACTIONS | XCB_XKB_MAP_PART_KEY_BEHAVIORS |
                                  XCB_XKB_MAP_PART_VIRTUAL_MODS | XCB_XKB_MAP_PART_VIRTUAL_MOD_MAP;

}  // namespace

std::unique_ptr<ServerKeymap> ServerKeymap::Open(const std::string& display_name,
                                                 std::string& error) {
  xcb_connection_t* connection =
      xcb_connect(display_name.empty() ? nullptr : display_name.c_str(), nullptr);
  const std::string shown = display_name.empty() ? "$DISPLAY" : display_name;
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    error = "cannot open the X display \"" + shown + "\"";
    return nullptr;
  }
  uint16_t major = 0, minor = 0;
  uint8_t event = 0, error_base = 0;
  if (xkb_x11_setup_xkb_extension(
          connection, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
          XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, &major, &minor, &event, &error_base) == 0) {
    xcb_disconnect(connection);
    error = "the X server on " + shown + " has no XKB extension";
    return nullptr;
  }
  const int32_t device = xkb_x11_get_core_keyboard_device_id(connection);
  if (device < 0) {
    xcb_disconnect(connection);
    error = "the X server on " + shown + " has no core keyboard";
    return nullptr;
  }
  xcb_xkb_select_events_details_t details{};
  details.affectNewKeyboard = kAllNewKeyboardDetails;
  details.newKeyboardDetails = kAllNewKeyboardDetails;
  xcb_xkb_select_events_aux(connection, static_cast<xcb_xkb_device_spec_t>(device), kMapEvents, 0,
                            0, kAllMapParts, kAllMapParts, &details);
  std::unique_ptr<ServerKeymap> keymap(new ServerKeymap(connection, device, event, shown));
  if (keymap->context_ == nullptr) {
    error = "libxkbcommon could not start";
    return nullptr;
  }
  return keymap;
}

ServerKeymap::ServerKeymap(xcb_connection_t* connection, int32_t device, uint8_t xkb_event,
                           std::string display)
    : connection_(connection),
      device_(device),
      xkb_event_(xkb_event),
      display_(std::move(display)),
      context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS)) {}

ServerKeymap::~ServerKeymap() {
  xkb_context_unref(context_);
  xcb_disconnect(connection_);
}

std::optional<ServerKeymapState> ServerKeymap::Current(std::string& error) {
  std::lock_guard lock(mutex_);
  // The reply comes after every event the server sent before it, so a change made before this
  // call (another client's setxkbmap that has returned) is among the events read next.
  const Reply<xcb_xkb_get_state_reply_t> state(xcb_xkb_get_state_reply(
      connection_, xcb_xkb_get_state(connection_, static_cast<xcb_xkb_device_spec_t>(device_)),
      nullptr));
  if (!state) {
    error = "lost the X server on " + display_;
    return std::nullopt;
  }
  ReadEvents();
  if (stale_ && !FetchKeymap(error)) return std::nullopt;
  return ServerKeymapState{keymap_, state->group};
}

void ServerKeymap::ReadEvents() {
  while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_)) {
    const uint8_t type = event->response_type & 0x7f;
    // XKB's events share one number; which one it is comes next. Every one this connection asked
    // for is a change of the map, and so is the core protocol's MappingNotify.
    if (type == xkb_event_ || type == XCB_MAPPING_NOTIFY) stale_ = true;
    std::free(event);
  }
}

bool ServerKeymap::FetchKeymap(std::string& error) {
  const std::unique_ptr<xkb_keymap, KeymapDeleter> keymap(
      xkb_x11_keymap_new_from_device(context_, connection_, device_, XKB_KEYMAP_COMPILE_NO_FLAGS));
  char* text = keymap ? xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
  if (text == nullptr) {
    error = "cannot read the keyboard map of the X server on " + display_;
    return false;
  }
  keymap_ = text;
  std::free(text);
  stale_ = false;
  return true;
}

}  // namespace platform::x11
