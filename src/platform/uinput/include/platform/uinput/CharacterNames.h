// A character as a warning names it: its code point, and the character itself when it is one a
// terminal shows ("U+00E9 'é'", "U+0085").
#pragma once

#include <string>

namespace platform::uinput {

std::string DescribeCharacter(char32_t character);

}  // namespace platform::uinput
