/*
 * Converts desktop settings by pure arithmetic, with no state; computed values pass through
 * Clamped, so none leaves its preference's range.
 */
#include "desktop_mapping.h"

#include <algorithm>
#include <cmath>

#include "preferences_file.h"

namespace preferences {
namespace {

// Clamps before rounding, so llround never sees a value too large for its result.
int64 Clamped(platform::Preference which, double value) {
  const Range range = RangeOf(which);
  return std::llround(
      std::clamp(value, static_cast<double>(range.lowest), static_cast<double>(range.highest)));
}

}  // namespace

int64 MouseSpeedForPointerSpeed(double speed) {
  // std::clamp would let a NaN through, since every comparison with it is false.
  if (std::isnan(speed)) speed = 0;
  speed = std::clamp(speed, -1.0, 1.0);
  // Four pixels a count at the default, times 2^speed; the add-on takes log2 of the value.
  const double pixels = 4.0 * std::exp2(speed);
  // A speed of 0.5 gives about 5.66 pixels, hence 2^17.66, about 206,650.
  return Clamped(platform::Preference::kMouseSpeed, std::exp2(12.0 + pixels));
}

int64 AccelerationForProfile(bool flat) {
  return flat ? 0 : DefaultOf(platform::Preference::kMouseAcceleration);
}

int64 ClickSpeedForMilliseconds(int64 milliseconds) {
  return Clamped(platform::Preference::kClickSpeed, static_cast<double>(milliseconds) * 1000.0);
}

int64 AccelerationForPointerControl(int numerator, int denominator) {
  const double factor = denominator > 0 ? static_cast<double>(numerator) / denominator
                                        : static_cast<double>(numerator);
  // With the default of 65536, 5/2 gives 65536 * 1.5 = 98304.
  return Clamped(
      platform::Preference::kMouseAcceleration,
      static_cast<double>(DefaultOf(platform::Preference::kMouseAcceleration)) * (factor - 1.0));
}

}  // namespace preferences
