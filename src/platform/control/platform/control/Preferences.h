// The host's side of the input preferences: the values the queries in platform/InputPreferences.h
// report, failures of those queries, and the modifier keys held: a mask the host sets, or the
// desktop's own keyboard state asked for at each modifiers() call.
#pragma once

#include "platform/SupportDefs.h"

namespace platform {

enum class Preference { kClickSpeed, kMouseSpeed, kMouseAcceleration };

inline constexpr bigtime_t kDefaultClickSpeed = 500000;
inline constexpr int32 kDefaultMouseSpeed = 65536;
inline constexpr int32 kDefaultMouseAcceleration = 65536;

// Sets the value a preference query reports; clears a failure set for it.
void SetPreference(Preference which, int64 value);
// Makes the query for a preference fail until the next SetPreference for it.
void FailPreference(Preference which);
void SetModifiers(uint32 mask);

// Where modifiers() learns the keys held when the desktop can tell: asked at every call, on the
// caller's thread (the mice's readers, several at once), so HeldModifiers must be safe to call from
// any thread and quick, since every wheel turn and key message waits for it.
class ModifierSource {
 public:
  virtual ~ModifierSource() = default;
  virtual uint32 HeldModifiers() = 0;
};

// While a source is installed, modifiers() reports what it says and the mask SetModifiers set is
// not looked at; null goes back to that mask. The caller keeps the source alive while it is
// installed; install and remove it only while the add-on is idle (before load, after unload), as
// the backends are (platform/control/Backends.h).
void SetModifierSource(ModifierSource* source);
// Back to the defaults above, no failures, no modifier held, no modifier source.
void ResetInputPreferences();

}  // namespace platform
