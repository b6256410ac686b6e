#include "volume.h"

#include <algorithm>
#include <cmath>

namespace media_tool {
namespace {

// Steps of 0.05 added in binary drift (0.15000000000000002); a millionth is far below hearing.
double Tidy(double volume) {
  return std::round(volume * 1e6) / 1e6;
}

// A volume a player may be given: within 0 to 1.0.
double Settable(double volume) {
  return Tidy(std::clamp(volume, 0.0, 1.0));
}

}  // namespace

bool IsVolume(double volume) {
  return std::isfinite(volume);
}

std::optional<double> SteppedVolume(double current, double step) {
  if (!IsVolume(current) || !IsVolume(step)) return std::nullopt;
  if (step >= 0 && current >= 1.0) return std::nullopt;
  return Settable(current + step);
}

MuteStep Mute(double current, std::optional<double> kept) {
  if (current > 0) return {0.0, Settable(current)};
  return {kept && IsVolume(*kept) ? Settable(*kept) : 1.0, std::nullopt};
}

}  // namespace media_tool
