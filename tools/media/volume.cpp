#include "volume.h"

#include <algorithm>
#include <cmath>

namespace media_tool {
namespace {

// Steps of 0.05 added in binary drift (0.15000000000000002); a millionth is far below hearing.
double Tidy(double volume) {
  return std::round(volume * 1e6) / 1e6;
}

}  // namespace

double SteppedVolume(double current, double step) {
  if (step >= 0) return Tidy(std::max(current, std::min(current + step, 1.0)));
  return Tidy(std::max(0.0, current + step));
}

MuteStep Mute(double current, std::optional<double> kept) {
  if (current > 0) return {0.0, current};
  return {kept.value_or(1.0), std::nullopt};
}

}  // namespace media_tool
