// The X server's keyboard map, as the desktop reads keys through it: the core keyboard's whole
// keymap (what setxkbmap, a desktop's settings or XWayland's compositor gave it) and the layout
// in use of a map with several ("us,fr" with the second one locked).
//
// It has a connection of its own, on which the server reports every change of the map; a change
// is fetched at the next read, so a read costs one round trip while nothing changed.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

struct xkb_context;

namespace platform::x11 {

struct ServerKeymapState {
  std::string keymap;  // xkbcommon's text form
  uint32_t group = 0;  // the layout in use
};

class ServerKeymap {
 public:
  // Null, with `error`, when no X server answers on `display_name` (empty: $DISPLAY) or it has
  // no XKB.
  static std::unique_ptr<ServerKeymap> Open(const std::string& display_name, std::string& error);
  ~ServerKeymap();

  // Any thread. Nothing, with `error`, once the connection is lost.
  std::optional<ServerKeymapState> Current(std::string& error);
  // The display's name, for messages.
  const std::string& Display() const { return display_; }

  ServerKeymap(const ServerKeymap&) = delete;
  ServerKeymap& operator=(const ServerKeymap&) = delete;

 private:
  ServerKeymap(xcb_connection_t* connection, int32_t device, uint8_t xkb_event,
               std::string display);
  // With mutex_ held: reads the events so far, noting a change of the map.
  void ReadEvents();
  bool FetchKeymap(std::string& error);

  std::mutex mutex_;
  xcb_connection_t* const connection_;
  const int32_t device_;     // the core keyboard's XKB id
  const uint8_t xkb_event_;  // XKB's first event number
  const std::string display_;
  xkb_context* context_ = nullptr;
  bool stale_ = true;  // the map changed since it was fetched
  std::string keymap_;
};

}  // namespace platform::x11
