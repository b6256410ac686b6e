#include "platform/Utf8Assembler.h"

namespace platform {

namespace {

bool IsContinuation(uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}

// The length of the sequence a lead byte opens; 0 for a byte that opens none (ASCII is 1).
size_t SequenceLength(uint8_t byte) {
  if (byte < 0x80) return 1;
  if (byte >= 0xC2 && byte <= 0xDF) return 2;
  if (byte >= 0xE0 && byte <= 0xEF) return 3;
  if (byte >= 0xF0 && byte <= 0xF4) return 4;
  return 0;  // a stray continuation, an overlong lead (C0, C1) or beyond U+10FFFF
}

}  // namespace

bool Utf8Assembler::Continues(uint8_t byte) const {
  if (!IsContinuation(byte)) return false;
  if (length_ != 1) return true;
  // The second byte also rules out overlong forms, surrogates and code points past U+10FFFF.
  switch (bytes_[0]) {
    case 0xE0:
      return byte >= 0xA0;
    case 0xED:
      return byte <= 0x9F;
    case 0xF0:
      return byte >= 0x90;
    case 0xF4:
      return byte <= 0x8F;
    default:
      return true;
  }
}

void Utf8Assembler::Start(uint8_t byte, CodePoints& out) {
  const size_t length = SequenceLength(byte);
  if (length <= 1) {
    out.Push(byte);  // ASCII, or a byte UTF-8 never has here: Latin-1
    return;
  }
  bytes_[0] = byte;
  length_ = 1;
  expected_ = length;
}

CodePoints Utf8Assembler::Feed(uint8_t byte) {
  CodePoints out;
  if (length_ == 0) {
    Start(byte, out);
    return out;
  }
  if (!Continues(byte)) {
    out = Flush();
    Start(byte, out);
    return out;
  }
  bytes_[length_++] = byte;
  if (length_ < expected_) return out;

  static constexpr uint8_t kLeadMask[] = {0, 0, 0x1F, 0x0F, 0x07};
  char32_t code_point = bytes_[0] & kLeadMask[expected_];
  for (size_t i = 1; i < expected_; ++i) code_point = (code_point << 6) | (bytes_[i] & 0x3F);
  length_ = 0;
  out.Push(code_point);
  return out;
}

CodePoints Utf8Assembler::Flush() {
  CodePoints out;
  for (size_t i = 0; i < length_; ++i) out.Push(bytes_[i]);
  length_ = 0;
  return out;
}

}  // namespace platform
