// A text as one word: bare when that reads back the same, else in double quotes with the escapes
// \\ \" \n \r \t \0 \xHH. The scenario language reads these words back (script/lexer.h), and the
// text trace writes its texts the same way, so a trace line quotes as a script does.
#pragma once

#include <string>
#include <string_view>

namespace text {

// The text in double quotes, with the escapes a quoted word reads back: \\ \" \n \r \t \0 \xHH.
std::string Quote(std::string_view text);
// Whether SpellWord writes the text as it is, without quotes: not empty, and only printable ASCII
// other than blanks, '"', '#' and '\\'.
bool IsBareWord(std::string_view text);
// A word as a script spells it: bare when that reads back the same, else quoted.
std::string SpellWord(std::string_view text);

}  // namespace text
