// Key presses through XTest: shortcuts with their modifiers, and characters by keysym.
//
// A keysym that no key of the current map gives on its first two levels is typed through a spare
// key code (one the map leaves empty), remapped to that keysym just before the press. The spare
// keeps that keysym until it is needed for another one or the injector ends: a client looks the
// key up only when it reads the event, so taking the keysym away at once would race its reading.
// The spares are used in turn, so a whole run of unusual characters stays readable; one that a key
// map loaded since has given a key of its own is passed over.
#pragma once

#include <X11/Xlib.h>

#include <map>
#include <optional>
#include <span>
#include <vector>

#include "platform/SupportDefs.h"
#include "platform/x11/XConnection.h"

namespace platform::x11 {

class KeyInjector {
 public:
  explicit KeyInjector(XConnection& connection);
  // Every spare key code in use is given its empty mapping back.
  ~KeyInjector();
  KeyInjector(const KeyInjector&) = delete;
  KeyInjector& operator=(const KeyInjector&) = delete;

  // Presses the modifiers in order, then the key, and releases them in reverse. False when a key
  // cannot be had.
  bool Chord(const std::vector<KeySym>& modifiers, KeySym key);
  // The same for a shortcut in the kernel's key codes, modifiers first (a desktop's shortcut
  // for a window, platform/desktop/BrowserWindows.h). False, pressing nothing, when a code has no
  // keysym here: only the modifiers, arrows, Home and End, Escape, Enter, Tab, Space and the
  // function keys do.
  bool Chord(std::span<const uint16> kernel_keys);
  // Types the keysym, with Shift when its key gives it on the second level.
  bool Type(KeySym keysym);

 private:
  struct Place {
    KeyCode code;
    bool shifted;
  };
  std::optional<Place> Find(KeySym keysym);
  std::optional<Place> Spare(KeySym keysym);
  // Whether the code still has no keysym but the one this injector lent it.
  bool StillSpare(KeyCode code);
  void Key(KeyCode code, bool press);

  XConnection& x_;
  int syms_per_code_ = 0;
  std::vector<KeyCode> spares_;
  size_t next_spare_ = 0;
  std::map<KeyCode, KeySym> lent_;
};

}  // namespace platform::x11
