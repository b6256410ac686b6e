/*
 * Builds the text that names a character: its code point and, unless it is a control character,
 * the character itself in quotes, encoded by hand as UTF-8.
 */
#include "platform/uinput/CharacterNames.h"

#include <cstdint>

#include <fmt/format.h>

namespace platform::uinput {

std::string DescribeCharacter(char32_t character) {
  std::string text = fmt::format("U+{:04X}", static_cast<uint32_t>(character));
  if (character < 0x20 || (character >= 0x7f && character < 0xa0)) return text;
  // Four bytes at most are filled, so the fifth stays zero and ends the string.
  char bytes[5] = {};
  if (character < 0x80) {
    bytes[0] = static_cast<char>(character);
  } else if (character < 0x800) {
    bytes[0] = static_cast<char>(0xC0 | (character >> 6));
    bytes[1] = static_cast<char>(0x80 | (character & 0x3F));
  } else if (character < 0x10000) {
    // U+20AC, for one, becomes E2 82 AC: the top four bits, then six and six.
    bytes[0] = static_cast<char>(0xE0 | (character >> 12));
    bytes[1] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | (character & 0x3F));
  } else {
    bytes[0] = static_cast<char>(0xF0 | (character >> 18));
    bytes[1] = static_cast<char>(0x80 | ((character >> 12) & 0x3F));
    bytes[2] = static_cast<char>(0x80 | ((character >> 6) & 0x3F));
    bytes[3] = static_cast<char>(0x80 | (character & 0x3F));
  }
  return fmt::format("{} '{}'", text, bytes);
}

}  // namespace platform::uinput
