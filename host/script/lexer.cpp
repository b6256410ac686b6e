/*
 * Scans a line once from left to right with a single index, skipping blanks and then taking either
 * a quoted or a bare word, until the line or a comment ends it. ReadQuoted shares that index and
 * resolves escapes as it goes. The first error stops the scan, and the words read before it stay
 * in the result, so the error must be checked before the words are used.
 */
#include "script/lexer.h"

#include <fmt/format.h>

namespace script {
namespace {

// A carriage return counts as blank, so lines ending in CR LF read the same once the line feed is
// split off.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a quoted word starting at the opening quote; `at` ends past the closing quote.
bool ReadQuoted(std::string_view line, size_t& at, std::string& text, std::string& error) {
  ++at;  // the opening quote
  while (at < line.size()) {
    const char c = line[at++];
    if (c == '"') return true;
    if (c != '\\') {
      text += c;
      continue;
    }
    // A backslash as the last character has nothing to escape, so the word ends up unterminated.
    if (at >= line.size()) break;
    const char escape = line[at++];
    switch (escape) {
      case '\\':
      case '"':
        text += escape;
        break;
      case 'n':
        text += '\n';
        break;
      case 'r':
        text += '\r';
        break;
      case 't':
        text += '\t';
        break;
      case '0':
        text += '\0';
        break;
      case 'x': {
        // Each digit is bounds-checked before it is read, and a missing one counts as -1, like a
        // bad one. For \x41 the digits 4 and 1 give 4 * 16 + 1 = 65, the letter A.
        const int high = at < line.size() ? HexValue(line[at]) : -1;
        const int low = at + 1 < line.size() ? HexValue(line[at + 1]) : -1;
        if (high < 0 || low < 0) {
          error = "\\x needs two hex digits";
          return false;
        }
        text += static_cast<char>(high * 16 + low);
        at += 2;
        break;
      }
      default:
        // Only a visible ASCII character is repeated in the message; control characters and bytes
        // above 0x7e are left out of it.
        if (escape > 0x20 && escape < 0x7f) {
          error = fmt::format("unknown escape \\{} in a quoted word", escape);
        } else {
          error = "unknown escape in a quoted word";
        }
        return false;
    }
  }
  error = "unterminated quoted word";
  return false;
}

}  // namespace

LexedLine LexLine(std::string_view line) {
  LexedLine lexed;
  size_t at = 0;
  for (;;) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    if (at >= line.size() || line[at] == '#') return lexed;
    if (line[at] == '\0') {
      lexed.error = "NUL byte in the script";
      return lexed;
    }

    Word word;
    if (line[at] == '"') {
      word.quoted = true;
      if (!ReadQuoted(line, at, word.text, lexed.error)) return lexed;
      // `"ab"cd` is refused, while `"ab"#note` is accepted because the comment ends the word.
      if (at < line.size() && !IsBlank(line[at]) && line[at] != '#') {
        lexed.error = "a quoted word must be followed by a blank";
        return lexed;
      }
    } else {
      while (at < line.size() && !IsBlank(line[at]) && line[at] != '#') {
        if (line[at] == '"') {
          lexed.error = "a quote may only start a word";
          return lexed;
        }
        if (line[at] == '\0') {
          lexed.error = "NUL byte in the script";
          return lexed;
        }
        word.text += line[at++];
      }
    }
    // An empty word can only come from a pair of quotes, since a bare word has at least one
    // character.
    lexed.words.push_back(std::move(word));
  }
}

std::string MentionWord(std::string_view text) {
  // The limit counts bytes of the unescaped text: 64 bytes are shown whole, 65 are cut. Escapes
  // can make the spelled form longer than that.
  if (text.size() <= kMentionLimit) return SpellWord(text);
  return SpellWord(text.substr(0, kMentionLimit)) + "...";
}

}  // namespace script
