// How the tools change a player's volume (MPRIS Volume: 0.0 silent, 1.0 full).
#pragma once

#include <optional>

namespace media_tool {

// One step up or down: never below 0; a step up stops at full volume, but never lowers a player
// that is already above it.
double SteppedVolume(double current, double step);

// spctrl's mute: a sounding player goes silent and its volume is kept; a silent one gets the kept
// volume back, or full volume when none was kept (it was silenced some other way).
struct MuteStep {
  double volume;
  std::optional<double> kept;  // what to keep for the next mute
};
MuteStep Mute(double current, std::optional<double> kept);

}  // namespace media_tool
