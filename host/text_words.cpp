/*
 * Trims by narrowing a view, not by copying, so the result is valid only while the caller's text
 * is.
 */
#include "text_words.h"

namespace {

constexpr std::string_view kBlanks = " \t\r\v\f";

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  // Empty or all blank; past this point `last` is certain to be found.
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}
