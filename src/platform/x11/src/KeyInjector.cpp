/*
 * Types characters and chords into the X server as fake XTest key events. A keysym is looked up
 * among the codes lent earlier and then in the key map; failing that, Spare binds it to a key code
 * that had no symbols, and lent_ remembers the loan. The destructor empties the lent codes that
 * are still spare, so the connection has to outlive the injector.
 */
#include "platform/x11/KeyInjector.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <utility>

namespace platform::x11 {
namespace {

KeySym KeySymOfKernelKey(uint16 code) {
  static const std::pair<uint16, KeySym> keys[] = {
      {KEY_LEFTALT, XK_Alt_L},
      {KEY_RIGHTALT, XK_Alt_R},
      {KEY_LEFTCTRL, XK_Control_L},
      {KEY_RIGHTCTRL, XK_Control_R},
      {KEY_LEFTSHIFT, XK_Shift_L},
      {KEY_RIGHTSHIFT, XK_Shift_R},
      {KEY_LEFTMETA, XK_Super_L},
      {KEY_RIGHTMETA, XK_Super_R},
      {KEY_LEFT, XK_Left},
      {KEY_RIGHT, XK_Right},
      {KEY_UP, XK_Up},
      {KEY_DOWN, XK_Down},
      {KEY_HOME, XK_Home},
      {KEY_END, XK_End},
      {KEY_ESC, XK_Escape},
      {KEY_ENTER, XK_Return},
      {KEY_TAB, XK_Tab},
      {KEY_SPACE, XK_space},
      {KEY_F1, XK_F1},
      {KEY_F2, XK_F2},
      {KEY_F3, XK_F3},
      {KEY_F4, XK_F4},
      {KEY_F5, XK_F5},
      {KEY_F6, XK_F6},
      {KEY_F7, XK_F7},
      {KEY_F8, XK_F8},
      {KEY_F9, XK_F9},
      {KEY_F10, XK_F10},
      {KEY_F11, XK_F11},
      {KEY_F12, XK_F12},
  };
  for (const auto& [kernel, keysym] : keys) {
    if (kernel == code) return keysym;
  }
  return NoSymbol;
}

}  // namespace

// The last kernel key is the one tapped and those before it are the modifiers: KEY_LEFTCTRL,
// KEY_LEFT holds Control_L and taps Left. One code missing from the table refuses the chord before
// anything is sent.
bool KeyInjector::Chord(std::span<const uint16> kernel_keys) {
  if (kernel_keys.empty()) return false;
  std::vector<KeySym> keysyms;
  for (const uint16 code : kernel_keys) {
    const KeySym keysym = KeySymOfKernelKey(code);
    if (keysym == NoSymbol) return false;
    keysyms.push_back(keysym);
  }
  const KeySym key = keysyms.back();
  keysyms.pop_back();
  return Chord(keysyms, key);
}

KeyInjector::KeyInjector(XConnection& connection) : x_(connection) {
  int low = 0, high = 0;
  XDisplayKeycodes(x_.display(), &low, &high);
  KeySym* map =
      XGetKeyboardMapping(x_.display(), static_cast<KeyCode>(low), high - low + 1, &syms_per_code_);
  if (map == nullptr) return;
  for (int code = low; code <= high; ++code) {
    // The map is one flat array: with low 8 and 7 symbols per code, code 10 starts at entry 14.
    const KeySym* syms = map + static_cast<ptrdiff_t>(code - low) * syms_per_code_;
    if (std::all_of(syms, syms + syms_per_code_, [](KeySym sym) { return sym == NoSymbol; })) {
      spares_.push_back(static_cast<KeyCode>(code));
    }
  }
  XFree(map);
}

KeyInjector::~KeyInjector() {
  if (lent_.empty() || x_.Lost()) return;
  std::vector<KeySym> empty(static_cast<size_t>(syms_per_code_), NoSymbol);
  for (const auto& [code, keysym] : lent_) {
    if (StillSpare(code))
      XChangeKeyboardMapping(x_.display(), code, syms_per_code_, empty.data(), 1);
  }
  XSync(x_.display(), False);
}

std::optional<KeyInjector::Place> KeyInjector::Find(KeySym keysym) {
  // The spares first: this connection's copy of the map may not have caught up with them yet.
  for (const auto& [code, lent] : lent_) {
    if (lent == keysym) return Place{code, false};
  }
  const KeyCode code = XKeysymToKeycode(x_.display(), keysym);
  // XKeysymToKeycode can still answer from an older map, in which a lent code carries its former
  // symbol; the loop above knows the present one, so such an answer is dropped.
  if (code == 0 || lent_.contains(code)) return std::nullopt;
  for (unsigned level = 0; level < 2; ++level) {
    if (XkbKeycodeToKeysym(x_.display(), code, 0, level) == keysym) return Place{code, level == 1};
  }
  return std::nullopt;
}

// Asks the server rather than the local copy of the map: a code counts as spare while its symbols
// are empty or the one lent to it here.
bool KeyInjector::StillSpare(KeyCode code) {
  int per_code = 0;
  KeySym* syms = XGetKeyboardMapping(x_.display(), code, 1, &per_code);
  if (syms == nullptr) return false;
  const auto lent = lent_.find(code);
  bool spare = true;
  for (int i = 0; i < per_code; ++i) {
    spare = spare && (syms[i] == NoSymbol || (lent != lent_.end() && syms[i] == lent->second));
  }
  XFree(syms);
  return spare;
}

std::optional<KeyInjector::Place> KeyInjector::Spare(KeySym keysym) {
  if (syms_per_code_ < 2) return std::nullopt;
  // A key map loaded since the start may have given a spare a key of its own; that one is left.
  std::optional<KeyCode> free;
  // The codes are taken in turn, so a symbol just lent stays as long as possible: with three
  // usable spares the fourth new keysym replaces the first. One full round without a usable code
  // gives up.
  for (size_t tried = 0; tried < spares_.size() && !free; ++tried) {
    const KeyCode candidate = spares_[next_spare_];
    next_spare_ = (next_spare_ + 1) % spares_.size();
    if (StillSpare(candidate)) {
      free = candidate;
    } else {
      lent_.erase(candidate);
    }
  }
  if (!free) return std::nullopt;
  const KeyCode code = *free;
  // Both levels, so that a held Shift does not turn the key into nothing.
  std::vector<KeySym> syms(static_cast<size_t>(syms_per_code_), NoSymbol);
  syms[0] = syms[1] = keysym;
  XChangeKeyboardMapping(x_.display(), code, syms_per_code_, syms.data(), 1);
  XSync(x_.display(), False);
  lent_[code] = keysym;
  return Place{code, false};
}

void KeyInjector::Key(KeyCode code, bool press) {
  XTestFakeKeyEvent(x_.display(), code, press ? True : False, CurrentTime);
}

// The keys are all resolved before the first press, so a failed lookup leaves nothing held down.
// Modifiers must already be on the map; only the key itself may get a spare code. The place's
// shifted flag is not acted on here: a caller that needs Shift passes it, as Type does.
bool KeyInjector::Chord(const std::vector<KeySym>& modifiers, KeySym key) {
  x_.DrainEvents();
  std::vector<KeyCode> held;
  for (const KeySym modifier : modifiers) {
    const std::optional<Place> place = Find(modifier);
    if (!place) return false;
    held.push_back(place->code);
  }
  std::optional<Place> place = Find(key);
  if (!place) place = Spare(key);
  if (!place) return false;
  for (const KeyCode code : held) Key(code, true);
  Key(place->code, true);
  Key(place->code, false);
  for (auto code = held.rbegin(); code != held.rend(); ++code) Key(*code, false);
  XSync(x_.display(), False);
  return true;
}

bool KeyInjector::Type(KeySym keysym) {
  x_.DrainEvents();
  std::optional<Place> place = Find(keysym);
  if (!place) place = Spare(keysym);
  if (!place) return false;
  // On a US layout, a capital A is found at level 1 and goes through Chord with Shift_L, while a
  // small a is tapped alone. So is a newly lent code, which has its symbol on both levels.
  if (!place->shifted) {
    Key(place->code, true);
    Key(place->code, false);
    XSync(x_.display(), False);
    return true;
  }
  return Chord({XK_Shift_L}, keysym);
}

}  // namespace platform::x11
