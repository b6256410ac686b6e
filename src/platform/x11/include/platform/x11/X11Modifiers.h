// The modifier keys held in an X session, as the add-on's modifier mask: asked of the server at
// every modifiers() call, on a connection of its own, so whatever keyboard of the session holds
// them (and XTest) counts, and no input device is read.
//
// The server's effective modifier state (keys held, latched and locked) maps onto the add-on's
// bits as a PC keyboard's keys do on the add-on's own system:
//   Shift                          B_SHIFT_KEY
//   Control                        B_CONTROL_KEY
//   Alt (Alt_L, Alt_R, Meta)       B_COMMAND_KEY, which turns the wheel horizontal
//   Super (Super_L, _R, Hyper)     B_OPTION_KEY
//   Caps Lock, Num Lock, Scroll Lock  B_CAPS_LOCK, B_NUM_LOCK, B_SCROLL_LOCK, while locked
// Shift keeps to B_SHIFT_KEY: a toolkit on the desktop already scrolls sideways for Shift and a
// vertical wheel, so Shift as Command too would turn a delivered wheel twice. B_MENU_KEY is never
// set: X has no modifier for the Menu key. Which of Mod1 to Mod5 each key is, the server's
// modifier map says; it is read again whenever the server announces a new map.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/SupportDefs.h"
#include "platform/control/Preferences.h"
#include "platform/x11/XConnection.h"

namespace platform::x11 {

// The X modifier bits (Mod1Mask ... Mod5Mask) the modifier map gives each key that has no fixed
// bit of its own.
struct ModifierRoles {
  unsigned command = 0;
  unsigned option = 0;
  unsigned num_lock = 0;
  unsigned scroll_lock = 0;
};

// The roles in the server's current modifier map.
ModifierRoles ReadModifierRoles(Display* display);
// The add-on's mask for an effective X modifier state.
uint32 AddonModifiers(unsigned x_state, const ModifierRoles& roles);

class X11Modifiers final : public ModifierSource {
 public:
  // Null, with `error` saying why, when no X server answers on `display` (empty: $DISPLAY) or it
  // lacks the keyboard extension (XKB).
  static std::unique_ptr<X11Modifiers> Open(const std::string& display, std::string& error);

  // Any thread: one round trip to the server, under the connection's lock. 0 when the server
  // does not answer the request.
  uint32 HeldModifiers() override;

  X11Modifiers(const X11Modifiers&) = delete;
  X11Modifiers& operator=(const X11Modifiers&) = delete;

 private:
  X11Modifiers(std::unique_ptr<XConnection> connection, int xkb_event);

  std::mutex mutex_;
  std::unique_ptr<XConnection> x_;
  const int xkb_event_;  // the keyboard extension's event type
  ModifierRoles roles_;
};

}  // namespace platform::x11
