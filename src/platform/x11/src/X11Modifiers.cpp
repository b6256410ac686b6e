#include "platform/x11/X11Modifiers.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <initializer_list>

#include "platform/InputPreferences.h"

namespace platform::x11 {
namespace {

// The first real modifier that may carry a key of its own; Shift, Lock and Control are fixed.
constexpr int kFirstFreeModifier = Mod1MapIndex;

bool Names(KeySym keysym, std::initializer_list<KeySym> names) {
  for (const KeySym name : names) {
    if (keysym == name) return true;
  }
  return false;
}

}  // namespace

ModifierRoles ReadModifierRoles(Display* display) {
  ModifierRoles roles;
  XModifierKeymap* map = XGetModifierMapping(display);
  if (map == nullptr) return roles;
  for (int modifier = kFirstFreeModifier; modifier < 8; ++modifier) {
    const unsigned bit = 1u << modifier;
    for (int slot = 0; slot < map->max_keypermod; ++slot) {
      const KeyCode code = map->modifiermap[modifier * map->max_keypermod + slot];
      if (code == 0) continue;
      // Meta is Alt's shifted level on the usual layouts, so both levels are looked at.
      for (int level = 0; level < 2; ++level) {
        const KeySym keysym = XkbKeycodeToKeysym(display, code, 0, level);
        if (Names(keysym, {XK_Alt_L, XK_Alt_R, XK_Meta_L, XK_Meta_R})) roles.command |= bit;
        if (Names(keysym, {XK_Super_L, XK_Super_R, XK_Hyper_L, XK_Hyper_R})) roles.option |= bit;
        if (keysym == XK_Num_Lock) roles.num_lock |= bit;
        if (keysym == XK_Scroll_Lock) roles.scroll_lock |= bit;
      }
    }
  }
  XFreeModifiermap(map);
  return roles;
}

uint32 AddonModifiers(unsigned x_state, const ModifierRoles& roles) {
  uint32 mask = 0;
  const auto held = [&](unsigned bits) { return bits != 0 && (x_state & bits) != 0; };
  if (held(ShiftMask)) mask |= B_SHIFT_KEY;
  if (held(ControlMask)) mask |= B_CONTROL_KEY;
  if (held(LockMask)) mask |= B_CAPS_LOCK;
  if (held(roles.command)) mask |= B_COMMAND_KEY;
  if (held(roles.option)) mask |= B_OPTION_KEY;
  if (held(roles.num_lock)) mask |= B_NUM_LOCK;
  if (held(roles.scroll_lock)) mask |= B_SCROLL_LOCK;
  return mask;
}

std::unique_ptr<X11Modifiers> X11Modifiers::Open(const std::string& display, std::string& error) {
  std::unique_ptr<XConnection> connection =
      XConnection::Open(display.empty() ? nullptr : display.c_str(), error);
  if (connection == nullptr) return nullptr;
  int opcode, event_base, error_base;
  int major = XkbMajorVersion;
  int minor = XkbMinorVersion;
  if (!XkbQueryExtension(connection->display(), &opcode, &event_base, &error_base, &major,
                         &minor)) {
    error = "the X server on " + connection->name() + " lacks the keyboard extension (XKB)";
    return nullptr;
  }
  // A client of the keyboard extension hears of a new modifier map only when it asks to.
  constexpr unsigned kMapChanges = XkbMapNotifyMask | XkbNewKeyboardNotifyMask;
  XkbSelectEvents(connection->display(), XkbUseCoreKbd, kMapChanges, kMapChanges);
  return std::unique_ptr<X11Modifiers>(new X11Modifiers(std::move(connection), event_base));
}

X11Modifiers::X11Modifiers(std::unique_ptr<XConnection> connection, int xkb_event)
    : x_(std::move(connection)), xkb_event_(xkb_event), roles_(ReadModifierRoles(x_->display())) {}

uint32 X11Modifiers::HeldModifiers() {
  std::lock_guard lock(mutex_);
  Display* const display = x_->display();
  XkbStateRec state{};
  const bool answered = XkbGetState(display, XkbUseCoreKbd, &state) == Success;
  // Only a new map is asked for: it changes which ModN is Alt. Whatever else comes is dropped, so
  // the queue never grows.
  bool remapped = false;
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    if (event.type == MappingNotify) {
      XRefreshKeyboardMapping(&event.xmapping);
      remapped = true;
    }
    if (event.type == xkb_event_) remapped = true;
  }
  if (remapped) roles_ = ReadModifierRoles(display);
  return answered ? AddonModifiers(state.mods, roles_) : 0;
}

}  // namespace platform::x11
