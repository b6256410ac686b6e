// Splits one line of a scenario script into words.
//
// Words are separated by blanks; `#` outside a quoted word starts a comment. A word in double
// quotes may hold blanks and the escapes \\ \" \n \r \t \0 \xHH, and must stand alone as a whole
// word.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/quoting.h"

namespace script {

struct Word {
  std::string text;  // with escapes resolved
  bool quoted = false;
  friend bool operator==(const Word&, const Word&) = default;
};

struct LexedLine {
  std::vector<Word> words;
  std::string error;  // empty when the line is well formed
};

LexedLine LexLine(std::string_view line);

// The script spells a word as the text library does: bare when that reads back the same, else
// quoted with the escapes LexLine reads back (text/quoting.h).
using text::IsBareWord;
using text::Quote;
using text::SpellWord;

// A word as an error message names it: as SpellWord spells it, but of a long word only its first
// kMentionLimit bytes, followed by "...", so that a huge bad word does not make a huge message.
inline constexpr size_t kMentionLimit = 64;
std::string MentionWord(std::string_view text);

}  // namespace script
