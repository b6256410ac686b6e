/*
 * Spells texts as words a script can read back: SpellWord keeps a text bare if IsBareWord finds
 * nothing in it that needs quotes, and otherwise has Quote escape it byte by byte.
 */
#include "text/quoting.h"

#include <fmt/format.h>

namespace text {

std::string Quote(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    // Where char is signed, 0xC3 would be negative and print wrongly; as an unsigned byte it
    // becomes \xC3.
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\\':
        quoted += "\\\\";
        break;
      case '"':
        quoted += "\\\"";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\t':
        quoted += "\\t";
        break;
      case '\0':
        quoted += "\\0";
        break;
      default:
        if (byte < 0x20 || byte >= 0x7f) {
          quoted += fmt::format("\\x{:02X}", byte);
        } else {
          quoted += c;
        }
    }
  }
  quoted += '"';
  return quoted;
}

bool IsBareWord(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7f || c == '"' || c == '#' || c == '\\') return false;
  }
  return true;
}

std::string SpellWord(std::string_view text) {
  return IsBareWord(text) ? std::string(text) : Quote(text);
}

}  // namespace text
