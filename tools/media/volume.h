// How the tools change a player's volume (MPRIS Volume: 0.0 silent, 1.0 full).
#pragma once

#include <optional>

namespace media_tool {

// Whether a player's Volume is a volume at all: a number, not NaN or an infinity. Players may
// report one below 0 or above 1.0 (some amplify past it); the tools never write one.
bool IsVolume(double volume);

// One step up or down, always within 0 to 1.0; none when the player is left as it is: a step up
// never lowers a player that is at full volume or above it.
std::optional<double> SteppedVolume(double current, double step);

// spctrl's mute: a sounding player goes silent and its volume is kept; a silent one gets the kept
// volume back, or full volume when none was kept (it was silenced some other way). Both volumes
// are within 0 to 1.0.
struct MuteStep {
  double volume;
  std::optional<double> kept;  // what to keep for the next mute
};
MuteStep Mute(double current, std::optional<double> kept);

}  // namespace media_tool
