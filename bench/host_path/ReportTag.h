// Which mouse sent a frame and which of its reports it was, in the frame's own motion. The add-on
// passes both counts through at mouse speed kIdentitySpeed (the report's Y turned over), but a
// report carries only a byte each: REL_X holds the sequence number modulo 127, REL_Y the mouse and,
// in what room the mice leave it, how many times the sequence went round 127. With 16 mice a tag
// repeats every 889 reports, with 4 every 3937, so a stall that loses a few hundred reports of a
// mouse in a row still leaves every later report paired with its own due time.
#pragma once

#include "platform/SupportDefs.h"

namespace bench {

class ReportTag {
 public:
  explicit ReportTag(int mice) : mice_(mice), rounds_(kMaxCount / mice) {}

  // Reports of a mouse between two that carry the same tag.
  uint64 Period() const { return kSequences * static_cast<uint64>(rounds_); }

  // The frame's motion for report `sequence` of mouse `mouse`, both counts in 1..127.
  int32 X(uint64 sequence) const { return static_cast<int32>(1 + sequence % kSequences); }
  int32 Y(int mouse, uint64 sequence) const {
    return 1 + mouse + mice_ * static_cast<int32>((sequence / kSequences) % rounds_);
  }

  // From a frame's motion: the mouse, and the sequence number modulo Period(); false for a motion
  // that no report of these mice has.
  bool Read(int32 x, int32 y, int& mouse, uint32& tag) const {
    if (x < 1 || x > kMaxCount || y < 1 || y > mice_ * rounds_) return false;
    mouse = (y - 1) % mice_;
    tag = static_cast<uint32>((y - 1) / mice_) * kSequences + static_cast<uint32>(x - 1);
    return true;
  }
  // The tag Read gives for report `sequence`.
  uint32 TagOf(uint64 sequence) const { return static_cast<uint32>(sequence % Period()); }

 private:
  static constexpr int32 kMaxCount = 127;  // the most a report's signed byte holds
  static constexpr uint32 kSequences = 127;

  int mice_;
  int rounds_;
};

}  // namespace bench
