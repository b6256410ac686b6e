/*
 * Packs a mouse index and a report number into the motion bytes, and unpacks them from the
 * resulting message.
 */
#include "support/MotionTag.h"

#include "platform/InputServerDevice.h"

namespace bench {

std::vector<uint8> TaggedReport(int mouse, uint64 sequence, uint8 buttons, int8 wheel) {
  // Sequence 130 gives 130 % 127 = 3, so dx is 4; ReadMotionTag turns x = 4 back into 3.
  const auto dx = static_cast<uint8>(1 + sequence % kSequencePeriod);
  const auto dy = static_cast<uint8>(1 + mouse);
  return {buttons, dx, dy, static_cast<uint8>(wheel)};
}

std::optional<MotionTag> ReadMotionTag(const BMessage& message) {
  if (message.what != B_MOUSE_MOVED) return std::nullopt;
  int32 x = 0;
  int32 y = 0;
  if (message.FindInt32("x", &x) != B_OK || message.FindInt32("y", &y) != B_OK) return std::nullopt;
  if (x < 1 || x > static_cast<int32>(kSequencePeriod) || y > -1 || y < -kMaxTaggedMice) {
    return std::nullopt;
  }
  return MotionTag{-y - 1, static_cast<uint32>(x - 1)};
}

}  // namespace bench
