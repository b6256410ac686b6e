// Typed text arrives one byte a message: this puts the bytes of one source back together as UTF-8,
// and takes any byte that cannot be part of valid UTF-8 as Latin-1, so every byte ends up as a
// character and none is lost or guessed at.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

struct CodePoints {
  std::array<char32_t, 4> items{};
  size_t count = 0;

  void Push(char32_t code_point) { items[count++] = code_point; }
};

class Utf8Assembler {
 public:
  // The characters this byte completes: none while a sequence is still open, the pending bytes as
  // Latin-1 when this byte cannot continue them, and this byte's own character when it stands
  // alone.
  CodePoints Feed(uint8_t byte);
  // The bytes of an unfinished sequence, each as Latin-1; the assembler is empty afterwards.
  CodePoints Flush();
  bool Pending() const { return length_ > 0; }

 private:
  bool Continues(uint8_t byte) const;
  void Start(uint8_t byte, CodePoints& out);

  std::array<uint8_t, 4> bytes_{};
  size_t length_ = 0;    // bytes held
  size_t expected_ = 0;  // bytes of the whole sequence
};

}  // namespace platform
