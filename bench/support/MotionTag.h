// Which mouse sent a motion event and which of its reports it was, carried in the motion itself.
//
// At the mouse speed kIdentitySpeed the motion factor is exactly 1, so do_move passes a report's X
// count through and inverts its Y count. X then carries the report's sequence number (1 + sequence
// mod kSequencePeriod) and Y the mouse (1 + its index), both non-zero so every tagged report
// moves the pointer.
#pragma once

#include <optional>
#include <vector>

#include "platform/Message.h"
#include "platform/SupportDefs.h"

namespace bench {

inline constexpr int32 kIdentitySpeed = 8192;
inline constexpr uint32 kSequencePeriod = 127;
inline constexpr int kMaxTaggedMice = 127;

struct MotionTag {
  int mouse;
  uint32 sequence;  // modulo kSequencePeriod
};

// A 4-byte wheel report with the tag in its motion; `mouse` below kMaxTaggedMice.
std::vector<uint8> TaggedReport(int mouse, uint64 sequence, uint8 buttons = 0, int8 wheel = 0);

// The tag of a B_MOUSE_MOVED built from such a report; nothing for any other message.
std::optional<MotionTag> ReadMotionTag(const BMessage& message);

// The sequence number that follows `sequence`, modulo kSequencePeriod.
inline uint32 NextSequence(uint32 sequence) {
  return (sequence + 1) % kSequencePeriod;
}

}  // namespace bench
